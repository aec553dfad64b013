// SPDX-License-Identifier: Apache-2.0
#include "http/origin.h"

#include <string>

#include "common/ascii_case.h"
#include "http/url.h"

namespace tarn::http {
namespace {

// The port the address connects to; the parser has already checked it is 1 to 65535.
int portOf(const Url& url) {
    if (url.port.empty()) return url.scheme == "https" ? 443 : 80;
    return std::stoi(url.port);
}

}  // namespace

bool sameOrigin(std::string_view a, std::string_view b) {
    auto first = parseURL(a);
    auto second = parseURL(b);
    return first && second && first->scheme == second->scheme &&
           equalsIgnoreCase(first->host, second->host) && portOf(*first) == portOf(*second);
}

bool isHttps(std::string_view url) {
    auto parsed = parseURL(url);
    return parsed && parsed->scheme == "https";
}

}  // namespace tarn::http
