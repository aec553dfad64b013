// SPDX-License-Identifier: Apache-2.0
// Address parsing and reference resolution. Input: an address; after a line feed, a reference
// to resolve against it. Whatever parses must come back unchanged from its own sent form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/url.h"

namespace {

void checkRoundTrip(const std::string& text) {
    auto again = tarn::http::parseURL(text);
    if (!again || again->text() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view base = input.substr(0, newline);
    if (auto url = tarn::http::parseURL(base)) checkRoundTrip(url->text());
    if (newline == std::string_view::npos) return 0;
    if (auto resolved = tarn::http::resolveReference(base, input.substr(newline + 1))) {
        checkRoundTrip(*resolved);
    }
    return 0;
}
