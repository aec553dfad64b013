// SPDX-License-Identifier: Apache-2.0
#include "http/cookie_jar.h"

#include <algorithm>
#include <limits>

#include "common/ascii_case.h"
#include "common/ip_literal.h"
#include "http/set_cookie.h"
#include "http/url.h"

namespace tarn::http {
namespace {

// Keeps the cookies that answers set and picks those that go with a request. The entries lie
// unordered in entries_, and positions_ maps each identity to its index, so whatever moves or
// removes an entry must update both. Storing replaces an entry of the same identity, and the size
// limit is applied once per answer. A lookup drops expired entries, filters and sorts the rest,
// and marks what it returns as used, which later decides eviction. Times are microseconds since
// the epoch.
constexpr int64_t sessionExpiry = std::numeric_limits<int64_t>::max();
constexpr int64_t microsPerSecond = 1'000'000;
// About 3000 years: later expiry dates make no difference to one run and would overflow.
constexpr int64_t maxLifetimeSeconds = 100'000'000'000;

int64_t toMicros(CookieJar::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// Lower case, and a name written with the root's trailing dot is the same name.
std::string canonicalHost(std::string_view host) {
    std::string canonical = lowerAscii(host);
    if (canonical.size() > 1 && canonical.back() == '.') canonical.pop_back();
    return canonical;
}

// RFC 6265 section 5.1.3; an IP address matches only itself.
bool domainMatches(std::string_view host, std::string_view domain, bool hostIsIP) {
    if (host == domain) return true;
    // The character before the suffix must be a dot: for example.com, a.example.com matches and
    // badexample.com does not.
    return !hostIsIP && host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

// RFC 6265 section 5.1.4: the directory of the request path.
std::string defaultPath(std::string_view requestPath) {
    // "/web/api/login" gives "/web/api"; "/web" and an empty path give "/".
    size_t last = requestPath.rfind('/');
    if (!requestPath.starts_with('/') || last == 0) return "/";
    return std::string(requestPath.substr(0, last));
}

// A cookie path "/web" covers "/web" and "/web/api" but not "/website".
bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

// Max-Age wins over Expires. Zero or less gives the smallest time, which store treats as already
// expired. The cap keeps the product at 10^17, well inside int64_t.
int64_t expiryOf(const SetCookie& cookie, int64_t now) {
    if (cookie.maxAge) {
        if (*cookie.maxAge <= 0) return std::numeric_limits<int64_t>::min();
        return now + std::min(*cookie.maxAge, maxLifetimeSeconds) * microsPerSecond;
    }
    if (cookie.expires) {
        return std::clamp(*cookie.expires, -maxLifetimeSeconds, maxLifetimeSeconds) *
               microsPerSecond;
    }
    return sessionExpiry;
}

}  // namespace

void CookieJar::setCookies(std::string_view url, const Headers& responseHeaders,
                           Clock::time_point now) {
    auto parsed = parseURL(url);
    if (!parsed) return;
    std::string host = canonicalHost(parsed->host);
    for (const std::string& header : responseHeaders.values("Set-Cookie")) {
        if (auto cookie = parseSetCookie(header)) store(*cookie, host, parsed->path, toMicros(now));
    }
    evictBeyondLimit(toMicros(now));
}

void CookieJar::store(const SetCookie& cookie, std::string_view host, std::string_view requestPath,
                      int64_t now) {
    Entry entry{cookie.name,
                cookie.value,
                std::string(host),
                cookie.path.value_or(defaultPath(requestPath)),
                expiryOf(cookie, now),
                now,
                now,
                nextSequence_++,
                true,
                cookie.secure};
    if (cookie.domain && !cookie.domain->empty()) {
        // Must be read while entry.domain still holds the request's host, before the Domain
        // attribute replaces it.
        bool hostIsIP = isIpLiteral(entry.domain);
        // A host may set cookies for itself or a parent domain: a.example.com may name
        // example.com, but not b.example.com.
        if (!domainMatches(host, *cookie.domain, hostIsIP)) return;
        // An address cannot have subdomains, so its cookies stay with the host itself.
        entry.hostOnly = hostIsIP;
        entry.domain = *cookie.domain;
    }
    // The identity includes the domain, so this lookup has to follow the choice of domain above.
    if (auto old = positions_.find(identity(entry)); old != positions_.end()) {
        const Entry& replaced = entries_[old->second];
        // Both values are copied before removeAt, which overwrites or destroys the entry that
        // `replaced` refers to.
        entry.creation = replaced.creation;
        entry.sequence = replaced.sequence;
        removeAt(old->second);
    }
    // Comes after the removal, so an expired cookie deletes the stored one of the same identity.
    if (entry.expiry <= now) return;
    // The index is the size before the push, and the identity is built before the entry is moved
    // away.
    positions_[identity(entry)] = entries_.size();
    entries_.push_back(std::move(entry));
}

std::string CookieJar::identity(const Entry& e) {
    // The lengths keep the parts apart: name "a" with domain "bc" gives "1:a2:bc", name "ab" with
    // domain "c" gives "2:ab1:c".
    return std::to_string(e.name.size()) + ":" + e.name + std::to_string(e.domain.size()) + ":" +
           e.domain + e.path;
}

void CookieJar::removeExpired(int64_t now) {
    if (std::erase_if(entries_, [now](const Entry& e) { return e.expiry <= now; }) > 0) {
        reindex();
    }
}

void CookieJar::reindex() {
    positions_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) positions_[identity(entries_[i])] = i;
}

// Runs once per answer, so that an answer with thousands of cookies costs one pass.
void CookieJar::evictBeyondLimit(int64_t now) {
    if (entries_.size() <= maxCookies_) return;
    removeExpired(now);
    if (entries_.size() <= maxCookies_) return;
    auto leastRecentlyUsed = [](const Entry& a, const Entry& b) {
        if (a.lastAccess != b.lastAccess) return a.lastAccess < b.lastAccess;
        return a.sequence < b.sequence;
    };
    const auto excess = static_cast<std::ptrdiff_t>(entries_.size() - maxCookies_);
    // Moves the `excess` least recently used entries to the front without a full sort: with 3005
    // entries and a limit of 3000, the first five go. The others may change places too, hence the
    // reindex.
    std::nth_element(entries_.begin(), entries_.begin() + excess, entries_.end(),
                     leastRecentlyUsed);
    entries_.erase(entries_.begin(), entries_.begin() + excess);
    reindex();
}

// The store keeps no order of its own (lookups sort), so the last entry can fill the gap.
void CookieJar::removeAt(size_t index) {
    // The key is erased first, while the entry still holds the strings it is built from.
    positions_.erase(identity(entries_[index]));
    if (index + 1 != entries_.size()) {
        entries_[index] = std::move(entries_.back());
        positions_[identity(entries_[index])] = index;
    }
    entries_.pop_back();
}

std::vector<Cookie> CookieJar::cookies(std::string_view url, Clock::time_point now) {
    auto parsed = parseURL(url);
    if (!parsed) return {};
    const int64_t nowMicros = toMicros(now);
    // Has to run before pointers into entries_ are collected, since erasing moves the entries.
    removeExpired(nowMicros);
    const std::string host = canonicalHost(parsed->host);
    const bool hostIsIP = isIpLiteral(host);
    const bool secureChannel = parsed->scheme == "https";

    std::vector<Entry*> matching;
    for (Entry& e : entries_) {
        bool domainOk = e.hostOnly ? host == e.domain : domainMatches(host, e.domain, hostIsIP);
        if (domainOk && pathMatches(parsed->path, e.path) && (secureChannel || !e.secure)) {
            matching.push_back(&e);
        }
    }
    std::sort(matching.begin(), matching.end(), [](const Entry* a, const Entry* b) {
        if (a->path.size() != b->path.size()) return a->path.size() > b->path.size();
        if (a->creation != b->creation) return a->creation < b->creation;
        // Cookies of one answer share their creation time, so the sequence keeps them in header
        // order.
        return a->sequence < b->sequence;
    });
    std::vector<Cookie> out;
    for (Entry* e : matching) {
        e->lastAccess = nowMicros;
        out.push_back({e->name, e->value});
    }
    return out;
}

}  // namespace tarn::http
