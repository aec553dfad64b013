// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/curl_option.h"

namespace {

using tarn::http::CurlOption;
using tarn::http::setOptions;

// Applies lists of options to one curl handle through setOptions and checks that the error names
// the first option libcurl refuses, with libcurl's own reason; HandleFree releases the handle
// however the test ends.
struct HandleFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Takes the reason from curl_easy_strerror instead of spelling it out, so the expected text
// follows the wording of the linked libcurl.
std::string refusal(const std::string& name, CURLcode code) {
    return "curl_easy_setopt(" + name + "): " + curl_easy_strerror(code);
}

TEST(CurlOptions, TheFirstRefusedOptionIsNamedWithLibcurlsReason) {
    std::unique_ptr<CURL, HandleFree> curl(curl_easy_init());
    ASSERT_TRUE(curl);
    // No option of the long kind has this number.
    const auto unknown = static_cast<CURLoption>(CURLOPTTYPE_LONG + 9999);
    struct Case {
        std::string name;
        std::vector<CurlOption> options;
        std::string error;  // empty: all taken
    };
    // The third list holds two bad options and expects only CURLOPT_CONNECTTIMEOUT, so work must
    // stop at the first refusal. An option without a known name is reported by its number.
    const Case cases[] = {
        {"all taken",
         {{CURLOPT_PATH_AS_IS, 1L},
          {CURLOPT_NOPROXY, "*"},
          {CURLOPT_CAINFO, static_cast<const char*>(nullptr)}},
         ""},
        {"TLS version out of range",
         {{CURLOPT_PATH_AS_IS, 1L}, {CURLOPT_SSLVERSION, 999L}},
         refusal("CURLOPT_SSLVERSION", CURLE_BAD_FUNCTION_ARGUMENT)},
        {"negative time-out, then another refusal",
         {{CURLOPT_CONNECTTIMEOUT, -1L}, {CURLOPT_SSLVERSION, 999L}},
         refusal("CURLOPT_CONNECTTIMEOUT", CURLE_BAD_FUNCTION_ARGUMENT)},
        {"option libcurl does not know",
         {{unknown, 1L}},
         refusal("option " + std::to_string(static_cast<int>(unknown)), CURLE_UNKNOWN_OPTION)},
    };
    for (const auto& c : cases) {
        auto set = setOptions(curl.get(), c.options);
        // The error may be read only when the call failed; success is compared as an empty string.
        EXPECT_EQ(set ? "" : set.error().message, c.error) << c.name;
    }
}

}  // namespace
