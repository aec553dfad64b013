// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/cookie_jar.h"

namespace {

using tarn::http::CookieJar;
using tarn::http::Headers;

// Feeds Set-Cookie values to a cookie jar and compares what it gives back for an address, joined
// into one Cookie header text. Most rules are rows of a table: runScenario plays each row on a jar
// of its own, storing every step before the first check, and lookup makes the text to compare. The
// later tests handle answers with several cookies, addresses that do not parse, and eviction. Jar
// calls are given their moment explicitly, counted in seconds from t0, so expiry can be tested to
// the second without waiting.
const CookieJar::Clock::time_point t0 = CookieJar::Clock::from_time_t(1700000000);

// The base 1700000000 is Tue, 14 Nov 2023 22:13:20 GMT. The table's Expires date of 22:13:25 is
// therefore at(5): that cookie is returned at second 4 and gone at second 5.
CookieJar::Clock::time_point at(int seconds) { return t0 + std::chrono::seconds(seconds); }

struct Step {
    std::string url;
    std::string setCookie;
    // Rows that leave this out all happen at t0; cookies with equal path lengths then come back in
    // the order they were stored.
    int second = 0;
};

struct Check {
    std::string url;
    std::string cookieHeader;  // the cookies as the client would send them
    int second = 0;
};

struct Scenario {
    std::string name;
    std::vector<Step> steps;
    std::vector<Check> checks;
};

// Gives an empty string when no cookie matches, which is how the tables express "nothing is sent".
// It is more than a read: the jar counts it as a use of the cookies returned, and the eviction
// test relies on that.
std::string lookup(CookieJar& jar, const std::string& url, int second) {
    std::string out;
    for (const auto& c : jar.cookies(url, at(second))) {
        if (!out.empty()) out += "; ";
        out += c.name + "=" + c.value;
    }
    return out;
}

void runScenario(const Scenario& s) {
    CookieJar jar;
    for (const auto& step : s.steps) {
        // A new Headers for each step makes it a separate answer; a shared one would send the
        // earlier cookies again and disturb replacement and deletion.
        Headers headers;
        headers.add("Set-Cookie", step.setCookie);
        jar.setCookies(step.url, headers, at(step.second));
    }
    for (const auto& check : s.checks) {
        EXPECT_EQ(lookup(jar, check.url, check.second), check.cookieHeader)
            << s.name << ": " << check.url << " at " << check.second;
    }
}

TEST(CookieJar, FollowsTheStorageAndLookupRules) {
    const std::string gw = "https://gw.example.com/";
    // Some rows turn on small differences. A cookie set from /web/api/get-rule without a Path gets
    // /web/api, so it matches /web/api but not /web/apix. Path=/web/ is one character longer than
    // /web, so e precedes b, yet it does not match /web itself. In the deletion row, "c=;
    // Max-Age=-1" has no Path and so means the path "/", leaving the c stored under /p. In the
    // last row, a=2 replaces the host-only a=1 because name, domain and path agree, while a=3 has
    // another domain and stays beside it.
    const Scenario scenarios[] = {
        {"host-only cookie",
         {{gw, "a=1"}},
         {{gw, "a=1"},
          {"https://GW.EXAMPLE.COM/x", "a=1"},
          {"https://sub.gw.example.com/", ""},
          {"https://example.com/", ""}}},
        {"domain cookie",
         {{gw, "a=1; Domain=example.com"}},
         {{"https://www.example.com/", "a=1"},
          {"https://example.com/", "a=1"},
          {gw, "a=1"},
          {"https://badexample.com/", ""}}},
        {"domain that the host is not in",
         {{gw, "a=1; Domain=other.com"}, {gw, "b=1; Domain=sub.gw.example.com"}},
         {{"https://other.com/", ""}, {gw, ""}, {"https://sub.gw.example.com/", ""}}},
        {"domain equal to the host makes a domain cookie",
         {{"https://example.com/", "a=1; Domain=EXAMPLE.com"}},
         {{"https://sub.example.com/", "a=1"}}},
        {"no public-suffix list", {{gw, "a=1; Domain=com"}}, {{"https://other.com/", "a=1"}}},
        {"address hosts keep host-only cookies",
         {{"http://10.0.0.1/", "a=1; Domain=10.0.0.1"}, {"http://10.0.0.1/", "b=2; Domain=0.0.1"}},
         {{"http://10.0.0.1/", "a=1"}, {"http://0.0.1/", ""}}},
        {"trailing dot names the same host", {{"https://gw.example.com./", "a=1"}}, {{gw, "a=1"}}},
        {"default path and path matching, longer paths first",
         {{"https://h/web/api/get-rule", "a=1"},
          {"https://h/web/api/get-rule", "b=2; Path=/web"},
          {"https://h/web/api/get-rule", "c=3; Path=/web/api/get-rule"},
          {"https://h/x", "d=4"},
          {"https://h/web/api/get-rule", "e=5; Path=/web/"}},
         {{"https://h/web/api/get-rule?id=1", "c=3; a=1; e=5; b=2; d=4"},
          {"https://h/web/api", "a=1; e=5; b=2; d=4"},
          {"https://h/web/apix", "e=5; b=2; d=4"},
          {"https://h/web", "b=2; d=4"},
          {"https://h/webx", "d=4"},
          {"https://h/", "d=4"}}},
        {"secure cookies only over https",
         {{"https://h/", "a=1; Secure"}, {"http://h/", "b=2; Secure"}, {"https://h/", "c=3"}},
         {{"https://h/", "a=1; b=2; c=3"}, {"http://h/", "c=3"}}},
        {"expiry by Max-Age and Expires",
         {{gw, "a=1; Max-Age=10"}, {gw, "b=2; Expires=Tue, 14 Nov 2023 22:13:25 GMT"}},
         {{gw, "a=1; b=2", 4}, {gw, "a=1", 5}, {gw, "a=1", 9}, {gw, "", 10}}},
        {"Max-Age wins over Expires in either order",
         {{gw, "a=1; Max-Age=100; Expires=Thu, 01 Jan 1970 00:00:00 GMT"},
          {gw, "b=2; Expires=Fri, 31 Dec 9999 23:59:59 GMT; Max-Age=0"}},
         {{gw, "a=1"}}},
        {"deletion by Max-Age and by a past date",
         {{gw, "a=1"},
          {gw, "b=2"},
          {gw, "c=3; Path=/p"},
          {gw, "a=x; Max-Age=0", 1},
          {gw, "b=; Expires=Thu, 01 Jan 1970 00:00:00 GMT", 1},
          {gw, "c=; Max-Age=-1", 1}},
         {{gw, "", 2}, {"https://gw.example.com/p", "c=3", 2}}},
        {"replacement keeps the creation time",
         {{gw, "a=1"}, {gw, "b=2", 1}, {gw, "a=3", 2}},
         {{gw, "a=3; b=2", 3}}},
        {"earlier created first", {{gw, "b=1"}, {gw, "a=1", 1}}, {{gw, "b=1; a=1", 2}}},
        {"name, domain and path identify a cookie",
         {{gw, "a=1"}, {gw, "a=2; Domain=gw.example.com"}, {gw, "a=3; Domain=example.com"}},
         {{gw, "a=2; a=3"}, {"https://www.gw.example.com/", "a=2; a=3"}}},
    };
    for (const auto& s : scenarios) runScenario(s);
}

// The second a replaces the first but keeps its place, hence "a=3; b=2" and not "b=2; a=3". Header
// names match in any letter case, and a value without "=" is dropped without spoiling its
// neighbours.
TEST(CookieJar, StoresEveryCookieOfOneAnswerInOrder) {
    CookieJar jar;
    Headers headers;
    headers.add("Set-Cookie", "a=1");
    headers.add("set-cookie", "b=2");
    headers.add("Set-Cookie", "a=3");
    headers.add("Set-Cookie", "garbage");
    jar.setCookies("https://h/", headers, t0);
    EXPECT_EQ(lookup(jar, "https://h/", 1), "a=3; b=2");
}

TEST(CookieJar, IgnoresAddressesThatDoNotParse) {
    CookieJar jar;
    Headers headers;
    headers.add("Set-Cookie", "a=1");
    // The cookie itself is well formed, so only the blank in the host can keep it out of the jar.
    jar.setCookies("https://bad host/", headers, t0);
    EXPECT_EQ(jar.size(), 0u);
    EXPECT_TRUE(jar.cookies("not an address", t0).empty());
}

TEST(CookieJar, EvictsExpiredThenLeastRecentlyUsedBeyondTheBound) {
    CookieJar jar(3);
    // Each cookie gets its own path, so a later lookup returns, and marks as used, just one of
    // them.
    auto set = [&](const std::string& cookie, int second) {
        Headers h;
        h.add("Set-Cookie", cookie);
        jar.setCookies("https://h/", h, at(second));
    };
    set("a=1; Path=/a", 0);
    set("b=1; Path=/b", 0);
    set("c=1; Path=/c; Max-Age=5", 0);
    // This lookup moves b's last use to second 1, while a and c stay at second 0. When d arrives,
    // a goes, having been stored before c.
    EXPECT_EQ(lookup(jar, "https://h/b", 1), "b=1");
    set("d=1; Path=/d", 2);  // nothing expired yet: "a" was used least recently
    EXPECT_EQ(jar.size(), 3u);
    EXPECT_EQ(lookup(jar, "https://h/a", 3), "");
    set("e=1; Path=/e", 6);  // "c" has expired and goes first
    // By last use, b (second 1) would go before d (second 2). That b is still here shows that the
    // expired c made room for e.
    EXPECT_EQ(lookup(jar, "https://h/b", 7), "b=1");
    EXPECT_EQ(lookup(jar, "https://h/d", 7), "d=1");
    EXPECT_EQ(lookup(jar, "https://h/e", 7), "e=1");
}

TEST(CookieJar, ManyCookiesInOneAnswerStayWithinTheBound) {
    CookieJar jar;
    Headers headers;
    for (int i = 0; i < 10000; ++i) headers.add("Set-Cookie", "c" + std::to_string(i) + "=v");
    jar.setCookies("https://h/", headers, t0);
    EXPECT_EQ(jar.size(), CookieJar::defaultMaxCookies);
    auto cookies = jar.cookies("https://h/", at(1));
    // Stops the test here on a mismatch, since front() and back() must not be called on an empty
    // vector.
    ASSERT_EQ(cookies.size(), CookieJar::defaultMaxCookies);
    // The oldest are dropped: of c0 to c9999, the last 3000 remain. The name is tied to the
    // default bound and has to change with it.
    EXPECT_EQ(cookies.front().name, "c7000");
    EXPECT_EQ(cookies.back().name, "c9999");
}

}  // namespace
