// SPDX-License-Identifier: Apache-2.0
#include "http/request_check.h"

#include <algorithm>
#include <cctype>

#include "common/quote.h"

namespace tarn::http {
namespace {

// Checks the parts of a request that become header text and stops at the first bad one.
// checkRequest holds the method and header names to isToken and header values to isFieldValue,
// which the Set-Cookie parser also uses. An empty method passes, but an empty header name does
// not.
bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

}  // namespace

bool isFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char ch) {
        // As a signed char, a byte from 0x80 up would be negative, fall below 0x20 and get UTF-8
        // text refused.
        auto c = static_cast<unsigned char>(ch);
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
}

Status checkRequest(const Request& request) {
    if (!request.method.empty() && !isToken(request.method)) {
        return makeError("недопустимый метод запроса " + quote(request.method));
    }
    for (const Header& header : request.headers.all()) {
        if (!isToken(header.name)) {
            return makeError("недопустимое имя заголовка " + quote(header.name));
        }
        if (!isFieldValue(header.value)) {
            return makeError("недопустимое значение заголовка " + quote(header.name));
        }
    }
    return {};
}

}  // namespace tarn::http
