// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::http {

// A Set-Cookie header value as RFC 6265 section 5.2 reads it. For each attribute the last
// valid occurrence counts.
struct SetCookie {
    std::string name;
    std::string value;
    std::optional<int64_t> maxAge;      // seconds; zero or less deletes
    std::optional<int64_t> expires;     // seconds since the epoch, UTC
    std::optional<std::string> domain;  // lower case, without a leading "."
    std::optional<std::string> path;    // only a value starting with "/"
    bool secure = false;
    bool httpOnly = false;
};

// Longest name plus value accepted; RFC 6265 section 6.1 asks for at least 4096 bytes.
inline constexpr size_t maxCookieNameValueBytes = 4096;
// Longer attribute values are ignored, as the cookie draft that follows RFC 6265 does.
inline constexpr size_t maxCookieAttributeBytes = 1024;

// Gives nothing when the value is to be ignored: no "=" in the name-value pair, an empty name,
// control characters in name or value, or a name plus value over the size bound.
std::optional<SetCookie> parseSetCookie(std::string_view header);

}  // namespace tarn::http
