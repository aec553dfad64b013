// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "http/message.h"

namespace tarn::http {

struct Cookie {
    std::string name;
    std::string value;
};

struct SetCookie;

// RFC 6265 cookie store without a public-suffix list. A cookie is identified by name, domain
// and path; replacing one keeps its creation time. After each answer the store holds at most
// `maxCookies`: beyond that expired cookies go first, then the least recently used.
class CookieJar {
  public:
    using Clock = std::chrono::system_clock;

    static constexpr size_t defaultMaxCookies = 3000;

    explicit CookieJar(size_t maxCookies = defaultMaxCookies) : maxCookies_(maxCookies) {}

    // The cookies to send to `url`, in the RFC's order: longer paths first, then earlier created.
    std::vector<Cookie> cookies(std::string_view url, Clock::time_point now = Clock::now());

    // Stores the cookies that `response`'s Set-Cookie headers set for `url`.
    void setCookies(std::string_view url, const Headers& responseHeaders,
                    Clock::time_point now = Clock::now());

    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        std::string name;
        std::string value;
        std::string domain;
        std::string path;
        int64_t expiry;  // microseconds since the epoch; the largest value for session cookies
        int64_t creation;
        int64_t lastAccess;
        uint64_t sequence;  // creation order, for cookies created at the same instant
        bool hostOnly;
        bool secure;
    };

    void store(const SetCookie& cookie, std::string_view host, std::string_view requestPath,
               int64_t now);
    void removeExpired(int64_t now);
    void removeAt(size_t index);
    void reindex();
    static std::string identity(const Entry& e);  // name, domain and path
    void evictBeyondLimit(int64_t now);

    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> positions_;  // identity to index in entries_
    uint64_t nextSequence_ = 0;
    size_t maxCookies_;
};

}  // namespace tarn::http
