// SPDX-License-Identifier: Apache-2.0
// Set-Cookie parsing and the cookie store. Input: the address the answer came from, the
// address looked up, then one Set-Cookie value per line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/cookie_jar.h"
#include "http/set_cookie.h"

namespace {

// Cuts the first line off `rest` and returns it without its newline: "a\nb" gives "a" and leaves
// "b". Without a newline the whole text is taken and `rest` becomes empty, which ends the caller's
// loop.
std::string_view takeLine(std::string_view& rest) {
    size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    return line;
}

// A refused header is a valid outcome; a trap means that an accepted cookie broke a rule on its
// name, size, path or domain.
void checkParsed(std::string_view header) {
    auto cookie = tarn::http::parseSetCookie(header);
    if (!cookie) return;
    if (cookie->name.empty() ||
        cookie->name.size() + cookie->value.size() > tarn::http::maxCookieNameValueBytes) {
        __builtin_trap();
    }
    // An absent path passes, but a present one must start with a slash, so an empty path traps.
    if (cookie->path && !cookie->path->starts_with('/')) __builtin_trap();
    if (cookie->domain) {
        for (char c : *cookie->domain) {
            if (c >= 'A' && c <= 'Z') __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string from(takeLine(rest));
    const std::string to(takeLine(rest));
    tarn::http::Headers headers;
    while (!rest.empty()) {
        std::string_view line = takeLine(rest);
        checkParsed(line);
        headers.add("Set-Cookie", line);
    }
    tarn::http::CookieJar jar(16);
    // A fixed time keeps each input's result reproducible.
    const auto now = tarn::http::CookieJar::Clock::from_time_t(1700000000);
    jar.setCookies(from, headers, now);
    if (jar.size() > 16) __builtin_trap();
    jar.cookies(to, now);
    // Looks up an hour later, when short-lived cookies may have expired.
    jar.cookies(from, now + std::chrono::hours(1));
    return 0;
}
