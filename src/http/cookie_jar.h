#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.h"

namespace tarn::http {

struct Cookie {
    std::string name;
    std::string value;
};

// RFC 6265 cookie store without a public-suffix list.
class CookieJar {
public:
    using Clock = std::chrono::system_clock;

    // The cookies to send to `url`, in the RFC's order: longer paths first, then earlier created.
    std::vector<Cookie> cookies(std::string_view url, Clock::time_point now = Clock::now());

    // Stores the cookies that `response`'s Set-Cookie headers set for `url`.
    void setCookies(std::string_view url, const Headers& responseHeaders,
                    Clock::time_point now = Clock::now());

private:
    struct Entry;
    std::vector<Entry> entries_;
    uint64_t nextSequence_ = 0;
    friend struct CookieJarAccess;
};

}  // namespace tarn::http
