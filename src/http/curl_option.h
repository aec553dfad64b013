// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <curl/curl.h>

#include <span>
#include <variant>

#include "common/result.h"

namespace tarn::http {

// The error for an option that libcurl refused: "curl_easy_setopt(CURLOPT_NAME): reason".
std::unexpected<Error> optionError(CURLoption id, CURLcode code);

// Sets one option; a refusal is an error that names it, since a handle that silently lacks an
// option (certificate checks, the protocol limit, no proxy) would not behave as it must.
template <class Value>
Status setOption(CURL* curl, CURLoption id, Value value) {
    const CURLcode code = curl_easy_setopt(curl, id, value);
    if (code != CURLE_OK) return optionError(id, code);
    return {};
}

// One entry of a table of options, holding each kind of value this transport sets.
struct CurlOption {
    using Value = std::variant<long, const char*, void*, curl_write_callback,
                               curl_xferinfo_callback, curl_ssl_ctx_callback>;
    CURLoption id;
    Value value;
};

// Sets the options in order and stops at the first that libcurl refuses.
Status setOptions(CURL* curl, std::span<const CurlOption> options);

}  // namespace tarn::http
