// SPDX-License-Identifier: Apache-2.0
#include "http/curl_option.h"

#include <string>

namespace tarn::http {

std::unexpected<Error> optionError(CURLoption id, CURLcode code) {
    // libcurl's own table names the option; an alias is named by the option it stands for.
    const curl_easyoption* known = curl_easy_option_by_id(id);
    const std::string name = known != nullptr ? std::string("CURLOPT_") + known->name
                                              : "option " + std::to_string(static_cast<int>(id));
    return makeError("curl_easy_setopt(" + name + "): " + curl_easy_strerror(code));
}

Status setOptions(CURL* curl, std::span<const CurlOption> options) {
    for (const CurlOption& option : options) {
        auto set =
            std::visit([&](auto value) { return setOption(curl, option.id, value); }, option.value);
        if (!set) return set;
    }
    return {};
}

}  // namespace tarn::http
