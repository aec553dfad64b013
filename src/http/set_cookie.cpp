// SPDX-License-Identifier: Apache-2.0
#include "http/set_cookie.h"

#include <algorithm>
#include <limits>

#include "common/ascii_case.h"
#include "common/blank_trim.h"
#include "http/cookie_date.h"
#include "http/request_check.h"

namespace tarn::http {
namespace {

// Max-Age: an optional "-" then digits only; values beyond the integer range saturate.
std::optional<int64_t> parseMaxAge(std::string_view value) {
    // A lone "-" leaves no digits and is refused, as is "+5", since only a minus sign is taken
    // off.
    bool negative = value.starts_with('-');
    std::string_view digits = negative ? value.substr(1) : value;
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    constexpr int64_t largest = std::numeric_limits<int64_t>::max();
    int64_t seconds = 0;
    for (char c : digits) {
        const int digit = c - '0';
        // Tested before multiplying, so the sum cannot overflow. The largest value ends in 807:
        // with 922337203685477580 read so far, a next digit of 7 still fits, while 8 lowers the
        // limit to 922337203685477579 and saturates.
        if (seconds > (largest - digit) / 10) {
            seconds = largest;
            break;
        }
        seconds = seconds * 10 + digit;
    }
    // Even the saturated value can be negated, because the negative range reaches one further than
    // the positive one.
    return negative ? -seconds : seconds;
}

// Called in header order, so a later attribute overwrites an earlier one. Names that match no
// branch are ignored.
void applyAttribute(SetCookie& cookie, std::string_view name, std::string_view value) {
    if (value.size() > maxCookieAttributeBytes) return;
    if (equalsIgnoreCase(name, "expires")) {
        // A date that does not parse leaves the result of an earlier Expires in place; Max-Age
        // below works the same way.
        if (auto date = parseCookieDate(value)) cookie.expires = date;
    } else if (equalsIgnoreCase(name, "max-age")) {
        if (auto seconds = parseMaxAge(value)) cookie.maxAge = seconds;
    } else if (equalsIgnoreCase(name, "domain")) {
        if (value.empty()) return;
        if (value.starts_with('.')) value.remove_prefix(1);
        cookie.domain = lowerAscii(value);
    } else if (equalsIgnoreCase(name, "path")) {
        // A value without a leading slash clears the path: "Path=/a; Path=b" ends with none set.
        cookie.path = value.starts_with('/') ? std::optional<std::string>(value) : std::nullopt;
    } else if (equalsIgnoreCase(name, "secure")) {
        cookie.secure = true;
    } else if (equalsIgnoreCase(name, "httponly")) {
        cookie.httpOnly = true;
    }
}

// Calls `apply` with the trimmed name and value of every ";"-separated attribute.
template <class Apply>
void forEachAttribute(std::string_view attributes, Apply apply) {
    // Runs at least once and also passes on empty pieces, as after a trailing ";"; their empty
    // name matches no attribute.
    for (;;) {
        size_t semicolon = attributes.find(';');
        std::string_view attribute = attributes.substr(0, semicolon);
        // Only the first "=" separates, so a value may contain more of them. Without one, as in
        // "Secure", the whole piece is the name.
        size_t equals = attribute.find('=');
        std::string_view value =
            equals == std::string_view::npos ? std::string_view() : attribute.substr(equals + 1);
        apply(trimHttpSpace(attribute.substr(0, equals)), trimHttpSpace(value));
        if (semicolon == std::string_view::npos) return;
        attributes.remove_prefix(semicolon + 1);
    }
}

}  // namespace

std::optional<SetCookie> parseSetCookie(std::string_view header) {
    size_t semicolon = header.find(';');
    std::string_view pair = header.substr(0, semicolon);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view name = trimHttpSpace(pair.substr(0, equals));
    std::string_view value = trimHttpSpace(pair.substr(equals + 1));
    // A cookie goes back in a Cookie header, so it must be fit to stand in one.
    if (name.empty() || !isFieldValue(name) || !isFieldValue(value)) return std::nullopt;
    // Counts the trimmed name and value without the "=" between them; attributes have a bound of
    // their own in applyAttribute.
    if (name.size() + value.size() > maxCookieNameValueBytes) return std::nullopt;

    SetCookie cookie;
    cookie.name = std::string(name);
    cookie.value = std::string(value);
    if (semicolon != std::string_view::npos) {
        // When the ";" is the last character, this is an empty view, not an out-of-range position.
        forEachAttribute(header.substr(semicolon + 1),
                         [&](std::string_view attrName, std::string_view attrValue) {
                             applyAttribute(cookie, attrName, attrValue);
                         });
    }
    return cookie;
}

}  // namespace tarn::http
