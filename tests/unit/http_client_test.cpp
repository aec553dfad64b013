// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "http/client.h"
#include "scripted_transport.h"

namespace {

using tarn::Error;
using tarn::Result;
using tarn::http::Client;
using tarn::http::CookieJar;
using tarn::http::Headers;
using tarn::http::Request;
using tarn::http::Response;
using tarn::http::Transport;
using tarn::test::HeaderList;
using tarn::test::ScriptedTransport;

// Drives the HTTP client over a scripted transport to fix how it treats redirects, cookies and
// bodies and how it words errors. A test queues answers, sends a request and then examines
// transport.received hop by hop; a followed redirect uses up one answer for itself and another for
// the hop it leads to. The transport and the cookie jar are declared before the client built on
// them, so they exist first and are destroyed last. Tests that loop over a table clear the
// received requests between cases but keep the same jar.
struct ClientFixture : ::testing::Test {
    ScriptedTransport transport;
    CookieJar jar;
    Client client{transport, jar};
};

Request request(std::string method, std::string url, std::optional<std::string> body = {}) {
    Request r;
    r.method = std::move(method);
    r.url = std::move(url);
    r.body = std::move(body);
    return r;
}

// Each case of a table paired with each form of request body: held whole, made as it is sent.
template <class Case, size_t N>
std::vector<std::pair<Case, bool>> everyCaseWithEachBody(const Case (&cases)[N]) {
    // Holds copies of the cases, so the result does not depend on the table. The whole table comes
    // first with plain bodies, then again with streamed ones: ten cases give twenty pairs.
    std::vector<std::pair<Case, bool>> pairs;
    for (bool streamed : {false, true})
        for (const auto& c : cases) pairs.emplace_back(c, streamed);
    return pairs;
}

TEST_F(ClientFixture, RedirectsChangeMethodAndBodyAsStandardClientsDo) {
    struct Case {
        std::string method;
        int status;
        std::string nextMethod;
        // Also decides whether Content-Type and Content-Length survive, since they describe the
        // body.
        bool keepsBody;
    };
    // After 301, 302 and 303 a POST becomes a GET and loses its body, while HEAD stays HEAD. After
    // 307 and 308 both method and body are repeated, for DELETE as well.
    const Case cases[] = {
        {"POST", 301, "GET", false},     {"POST", 302, "GET", false}, {"POST", 303, "GET", false},
        {"PUT", 303, "GET", false},      {"GET", 302, "GET", false},  {"HEAD", 301, "HEAD", false},
        {"HEAD", 303, "HEAD", false},    {"POST", 307, "POST", true}, {"POST", 308, "POST", true},
        {"DELETE", 307, "DELETE", true},
    };
    // A body made as it is sent goes where a body held whole goes.
    for (const auto& [c, streamed] : everyCaseWithEachBody(cases)) {
        // Without this the second request of a later case would not be at index 1. The queued
        // answers need no clearing, as each case uses up both of its own.
        transport.received.clear();
        transport.answer(c.status, {{"Location", "/next"}});
        transport.answer(200);
        auto r = request(c.method, "https://gw.example.com/web/api/edit-rule", "{\"id\":1}");
        if (streamed) tarn::test::streamBody(r);
        r.headers.add("Content-Type", "application/json");
        // Matches the eight bytes of {"id":1}. Left on a GET without a body, it would announce
        // bytes that do not follow.
        r.headers.add("Content-Length", "8");
        r.headers.add("Tarn-Xsrf-Token", "tok");
        auto answer = client.send(r);
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(answer->status, 200);
        // Must hold before index 1 is read, so it stops the test rather than letting it go on.
        ASSERT_EQ(transport.received.size(), 2u) << c.method << " " << c.status;
        const Request& next = transport.received[1];
        const std::string where =
            c.method + " " + std::to_string(c.status) + (streamed ? " streamed" : "");
        EXPECT_EQ(next.method, c.nextMethod) << where;
        EXPECT_EQ(next.url, "https://gw.example.com/next") << where;
        EXPECT_EQ(next.body, c.keepsBody ? std::optional<std::string>("{\"id\":1}") : std::nullopt)
            << where;
        EXPECT_EQ(next.headers.has("Content-Type"), c.keepsBody) << where;
        EXPECT_EQ(next.headers.has("Content-Length"), c.keepsBody) << where;
        // The token stays even where the body goes, because this redirect remains on the same
        // origin.
        EXPECT_EQ(next.headers.get("Tarn-Xsrf-Token"), "tok") << where;
        // The client adds no Referer of its own when it follows a redirect.
        EXPECT_FALSE(next.headers.has("Referer")) << where;
    }
}

// Every redirect status against every kind of new location: only the original origin
// (scheme, host and port) keeps the credentials, the anti-forgery token and the body.
TEST_F(ClientFixture, OnlyTheOriginalOriginKeepsCredentialsTokenAndBody) {
    struct Location {
        std::string url;
        bool sameOrigin;
    };
    // Host names compare without regard to case, and port 443 is the same as no port for https.
    // Port 8443, a subdomain, the parent domain and a name that merely ends in the same letters
    // each count as another origin.
    const Location locations[] = {
        {"/b", true},
        {"https://GW.example.com/b", true},
        {"https://gw.example.com:443/b", true},
        {"https://gw.example.com:8443/b", false},
        {"https://sub.gw.example.com/b", false},
        {"https://example.com/b", false},
        {"https://evilgw.example.com/b", false},
        {"https://10.0.0.1/b", false},
    };
    // Headers that must not reach another origin, whatever the status of the redirect.
    const char* secrets[] = {"Authorization", "Tarn-Xsrf-Token", "Cookie2", "Proxy-Authorization"};
    for (int status : {301, 302, 303, 307, 308}) {
        for (const auto& [location, streamed] : everyCaseWithEachBody(locations)) {
            transport.received.clear();
            transport.answer(status, {{"Location", location.url}});
            transport.answer(200);
            auto r = request("POST", "https://gw.example.com/a", "{\"password\":\"p\"}");
            if (streamed) tarn::test::streamBody(r);
            for (const char* name : secrets) r.headers.add(name, "secret");
            r.headers.add("Content-Type", "application/json");
            r.headers.add("X-Other", "kept");
            ASSERT_TRUE(client.send(r));
            ASSERT_EQ(transport.received.size(), 2u);
            const Request& next = transport.received[1];
            const std::string where =
                std::to_string(status) + " " + location.url + (streamed ? " streamed" : "");
            const bool keepsMethod = status == 307 || status == 308;
            // Both conditions are needed: a 302 to /b drops the body because the method becomes
            // GET, and a 307 to example.com stays a POST but goes out without its body.
            const bool keepsBody = keepsMethod && location.sameOrigin;
            EXPECT_EQ(next.method, keepsMethod ? "POST" : "GET") << where;
            EXPECT_EQ(next.body.has_value(), keepsBody) << where;
            EXPECT_EQ(next.headers.has("Content-Type"), keepsBody) << where;
            for (const char* name : secrets) {
                EXPECT_EQ(next.headers.has(name), location.sameOrigin) << where << " " << name;
            }
            // Headers outside the list of secrets travel to every location.
            EXPECT_EQ(next.headers.get("X-Other"), "kept") << where;
        }
    }
}

// A redirect to plain http is never followed; one that takes a login request to another
// origin neither. Nothing goes to the new location, and the error names it.
TEST_F(ClientFixture, RedirectsThatAreRefusedBeforeAnythingGoesThere) {
    const std::string notHttps = "redirect to a non-https URL refused";
    const std::string otherOrigin =
        "redirect to another origin refused: the request carries credentials";
    struct Case {
        int status;
        std::string location;
        // Marks a request such as a login, whose body itself holds the credentials. With it set, a
        // change of origin is an error instead of a hop with the body removed.
        bool carriesCredentials;
        std::string error;  // empty: followed
    };
    // The scheme is checked before the origin: http on port 8080 with credentials fails both rules
    // and reports the first. "//other.example/b" takes its scheme from the current address, so it
    // passes the https rule and fails on the origin. The same kind of move without credentials is
    // followed, as the last case shows.
    const Case cases[] = {
        {302, "http://gw.example.com/b", false, "Post \"http://gw.example.com/b\": " + notHttps},
        {307, "http://gw.example.com:8080/b", true,
         "Post \"http://gw.example.com:8080/b\": " + notHttps},
        {308, "http://other.example/b", false, "Post \"http://other.example/b\": " + notHttps},
        {307, "https://gw.example.com:8443/b", true,
         "Post \"https://gw.example.com:8443/b\": " + otherOrigin},
        {302, "//other.example/b", true, "Post \"https://other.example/b\": " + otherOrigin},
        {303, "https://sub.gw.example.com/b", true,
         "Post \"https://sub.gw.example.com/b\": " + otherOrigin},
        {307, "/b", true, ""},
        {302, "https://GW.EXAMPLE.COM:443/b", true, ""},
        {307, "https://other.example/b", false, ""},
    };
    for (const auto& c : cases) {
        transport.received.clear();
        // A refused redirect leaves its 200 in the queue, where the next case would take it as its
        // own first answer.
        transport.answers.clear();
        transport.answer(c.status, {{"Location", c.location}});
        transport.answer(200);
        auto r = request("POST", "https://gw.example.com/web/api/user-login", "{}");
        // The caller sets this flag; the client is not told by the path or the body that this is a
        // login.
        r.carriesCredentials = c.carriesCredentials;
        auto answer = client.send(r);
        const std::string where = std::to_string(c.status) + " " + c.location;
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << where << ": " << answer.error().message;
            EXPECT_EQ(transport.received.size(), 2u) << where;
        } else {
            ASSERT_FALSE(answer) << where;
            EXPECT_EQ(answer.error().message, c.error) << where;
            // One request means that the refusal came before anything was sent to the new
            // location.
            EXPECT_EQ(transport.received.size(), 1u) << where;
        }
    }
}

TEST_F(ClientFixture, WhatWasDroppedStaysDroppedWhenTheChainComesBack) {
    // The chain leaves the origin at the first redirect and returns to it at the second.
    transport.answer(307, {{"Location", "https://other.com/x"}});
    transport.answer(307, {{"Location", "https://gw.example.com/back"}});
    transport.answer(200);
    auto r = request("POST", "https://gw.example.com/a", "{\"rule\":{}}");
    r.headers.add("Authorization", "Basic eDp5");
    r.headers.add("Tarn-Xsrf-Token", "tok");
    ASSERT_TRUE(client.send(r));
    ASSERT_EQ(transport.received.size(), 3u);
    // The headers and body removed for other.com are not restored for gw.example.com, even though
    // it is the original origin again. The method is still POST because 307 keeps it.
    const Request& back = transport.received[2];
    EXPECT_EQ(back.method, "POST");
    EXPECT_FALSE(back.headers.has("Authorization"));
    EXPECT_FALSE(back.headers.has("Tarn-Xsrf-Token"));
    EXPECT_FALSE(back.body);
}

TEST_F(ClientFixture, HostHeaderFollowsOnlyWithinTheSameHost) {
    for (auto [location, keeps] : {std::pair{"/b", true}, {"https://other.com/b", false}}) {
        transport.received.clear();
        transport.answer(302, {{"Location", location}});
        transport.answer(200);
        auto r = request("GET", "https://gw.example.com/a");
        // A Host header set by the caller names the first host and would be wrong for another, so
        // it must not follow there.
        r.headers.add("Host", "gw.example.com");
        ASSERT_TRUE(client.send(r));
        EXPECT_EQ(transport.received[1].headers.has("Host"), keeps) << location;
    }
}

TEST_F(ClientFixture, CookiesAreTakenFromTheStoreForEveryHop) {
    // Traces one cookie of each kind: s belongs to gw.example.com alone, while t is set for
    // example.com and so also reaches other.example.com.
    transport.answer(302, {{"Set-Cookie", "s=1"}, {"Location", "/next"}});
    transport.answer(302, {{"Set-Cookie", "t=2; Domain=example.com"},
                           {"Location", "https://other.example.com/"}});
    transport.answer(302, {{"Location", "https://elsewhere.org/"}});
    transport.answer(401, {{"Set-Cookie", "u=3"}});
    auto r = request("GET", "https://gw.example.com/a");
    // A cookie header written by the caller goes out on the first hop only; later hops carry what
    // the jar holds for their address.
    r.headers.add("Cookie", "mine=0");
    auto answer = client.send(r);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
    ASSERT_EQ(transport.received.size(), 4u);
    EXPECT_EQ(transport.received[0].headers.get("Cookie"), "mine=0");
    EXPECT_EQ(transport.received[1].headers.get("Cookie"), "s=1");
    // The jar holds both s and t by now, but s was set without a domain and stays with its own
    // host.
    EXPECT_EQ(transport.received[2].headers.get("Cookie"), "t=2");
    EXPECT_FALSE(transport.received[3].headers.has("Cookie"));
    // The cookie of the final answer is stored as well, although that answer is a 401 and leads
    // nowhere.
    EXPECT_EQ(jar.cookies("https://elsewhere.org/").size(), 1u);
    // Both s and t apply to the host that the chain started from.
    EXPECT_EQ(jar.cookies("https://gw.example.com/").size(), 2u);
}

TEST_F(ClientFixture, StopsAtTheTenthRedirect) {
    // The first request and nine followed redirects make ten requests. The tenth answer is again a
    // redirect, to /r10, and that one is not followed.
    for (int i = 1; i <= 10; ++i) {
        transport.answer(302, {{"Location", "/r" + std::to_string(i)}});
    }
    auto answer = client.send(request("POST", "https://gw.example.com/web/api/user-login", "{}"));
    ASSERT_FALSE(answer);
    // The error names the address that would have come next, not the last one that was asked.
    EXPECT_EQ(answer.error().message,
              "Post \"https://gw.example.com/r10\": stopped after 10 redirects");
    EXPECT_EQ(transport.received.size(), 10u);
}

TEST_F(ClientFixture, FollowsNineRedirects) {
    // One fewer than the limit: nine redirects and the final answer also make ten requests, and
    // the chain succeeds.
    for (int i = 1; i <= 9; ++i) transport.answer(302, {{"Location", "/r" + std::to_string(i)}});
    transport.answer(200, {}, "done");
    auto answer = client.send(request("GET", "https://gw.example.com/"));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, "done");
    EXPECT_EQ(transport.received.size(), 10u);
    EXPECT_EQ(transport.received.back().url, "https://gw.example.com/r9");
}

TEST_F(ClientFixture, AnswersThatAreNotFollowedComeBackAsTheyAre) {
    struct Case {
        int status;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // A 302 without a Location has nowhere to go, and 300, 304 and 305 are not followed even when
    // they have one. These are results for the caller, not errors.
    const Case cases[] = {
        {302, {}},
        {301, {{"Location", ""}}},
        {300, {{"Location", "/x"}}},
        {304, {{"Location", "/x"}}},
        {305, {{"Location", "/x"}}},
    };
    for (const auto& c : cases) {
        // The count checked below is for this case alone.
        transport.received.clear();
        transport.answer(c.status, c.headers, "body");
        auto answer = client.send(request("GET", "https://gw.example.com/"));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->body, "body");
        EXPECT_EQ(transport.received.size(), 1u);
    }
}

TEST_F(ClientFixture, FailuresNameTheFirstMethodAndTheFailingAddress) {
    // The address in the error is the one that sent the bad header, since the location could not
    // be turned into an address.
    transport.answer(302, {{"Location", "ftp://x/"}});
    auto badLocation = client.send(request("GET", "https://gw.example.com/a"));
    ASSERT_FALSE(badLocation);
    EXPECT_EQ(badLocation.error().message,
              "Get \"https://gw.example.com/a\": failed to parse Location header \"ftp://x/\": "
              "parse \"ftp://x/\": unsupported protocol scheme \"ftp\"");

    // An error put in the queue in place of an answer acts as a failure of the transport itself.
    transport.answers.push_back(tarn::makeError("connection refused"));
    auto refused = client.send(request("POST", "https://gw.example.com/web/api/user-login", "{}"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Post \"https://gw.example.com/web/api/user-login\": connection refused");

    // The 303 turns the second request into a GET, yet the error still says Post, the method the
    // caller used. The address is that of the hop which failed, /b.
    transport.answer(303, {{"Location", "/b"}});
    transport.answers.push_back(tarn::makeError("connection reset"));
    auto second = client.send(request("POST", "https://gw.example.com/a", "{}"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "Post \"https://gw.example.com/b\": connection reset");
}

// The body, which can be a whole rule of many megabytes, reaches the transport where the caller
// put it on every hop: cookies are added without a copy of the request, and a redirect that
// repeats the body takes it over.
TEST_F(ClientFixture, TheBodyGoesOutWithoutACopy) {
    transport.answer(307, {{"Set-Cookie", "s=1; Path=/"}, {"Location", "/again"}});
    transport.answer(200);
    // A thousand bytes are too many for the space inside a string object, so the text lies in a
    // buffer of its own that keeps its address when the string is moved. A short body would change
    // its address and defeat the comparison.
    auto r = request("POST", "https://gw.example.com/web/api/edit-rule", std::string(1000, 'r'));
    const char* body = r.body->data();
    // The request is moved in so that the client can take over the buffer; the pointer noted above
    // is then only compared, not read.
    auto answer = client.send(std::move(r));
    ASSERT_TRUE(answer) << answer.error().message;
    ASSERT_EQ(transport.received.size(), 2u);
    EXPECT_EQ(transport.received[1].headers.get("Cookie"), "s=1");
    EXPECT_EQ(transport.received[1].body, std::string(1000, 'r'));
    // One address for each hop: the same buffer served the first request and the one repeated
    // after the 307.
    EXPECT_EQ(transport.bodyAt, (std::vector<const char*>{body, body}));
}

TEST(ClientError, WritesTheMethodWithOnlyItsFirstLetterInCapitals) {
    const std::pair<std::string, std::string> cases[] = {
        {"GET", "Get"}, {"POST", "Post"}, {"post", "Post"}, {"DELETE", "Delete"}, {"", "Get"}};
    for (const auto& [method, word] : cases) {
        // The address contains quotation marks, which come out escaped inside the quoted address
        // of the message.
        auto error = Client::requestError(request(method, "https://h/\"q\""), "cause");
        EXPECT_EQ(error.message, word + " \"https://h/\\\"q\\\"\": cause");
    }
}

TEST_F(ClientFixture, SendHopHandsBackThePreparedRedirect) {
    transport.answer(307, {{"Set-Cookie", "s=1; Path=/"}, {"Location", "/again"}});
    auto r = request("POST", "https://gw.example.com/web/api/edit-rule", "{}");
    r.headers.add("Authorization", "Negotiate abc");
    // The second argument is the address where the chain began. Here it is the request's own, so
    // this redirect stays on the origin and keeps its credentials.
    auto hop = client.sendHop(r, r.url);
    ASSERT_TRUE(hop) << hop.error().message;
    // The redirect answer is handed to the caller together with the next request, so the caller
    // can act on it between hops.
    EXPECT_EQ(hop->response.status, 307);
    ASSERT_TRUE(hop->redirect);
    EXPECT_EQ(hop->redirect->method, "POST");
    EXPECT_EQ(hop->redirect->url, "https://gw.example.com/again");
    EXPECT_EQ(hop->redirect->body, "{}");
    EXPECT_FALSE(r.body);  // taken over by the redirect
    EXPECT_EQ(hop->redirect->headers.get("Authorization"), "Negotiate abc");
    // Cookies are not written into the prepared request; they are looked up when it is sent, and
    // so include what arrived meanwhile.
    EXPECT_FALSE(hop->redirect->headers.has("Cookie"));
    // The redirect is only prepared: sendHop sends a single request and leaves the next one to the
    // caller.
    EXPECT_EQ(transport.received.size(), 1u);
    // The cookie is already stored at this point, before the prepared request goes out.
    EXPECT_EQ(jar.cookies("https://gw.example.com/").size(), 1u);

    transport.answer(200);
    auto last = client.sendHop(*hop->redirect, r.url);
    ASSERT_TRUE(last);
    // An answer that is not a redirect leaves this empty, which is how a caller knows that the
    // chain has ended.
    EXPECT_FALSE(last->redirect);
    EXPECT_EQ(transport.received.back().headers.get("Cookie"), "s=1");
    // The lent request comes back as it was: the cookies went out for that hop alone.
    EXPECT_FALSE(hop->redirect->headers.has("Cookie"));
    EXPECT_EQ(hop->redirect->body, "{}");

    // The origin that keeps the credentials is where the chain began, not this hop's own.
    transport.answer(307, {{"Location", "/again"}});
    // The first redirect took the body away, so it is put back; otherwise its absence below would
    // prove nothing.
    r.body = "{}";
    // The hop runs within gw.example.com, from edit-rule to /again, but the chain is said to have
    // begun at other.example. Measured against that start the new location is foreign, so the
    // credentials and the body are dropped.
    auto detour = client.sendHop(r, "https://other.example/start");
    ASSERT_TRUE(detour) << detour.error().message;
    ASSERT_TRUE(detour->redirect);
    EXPECT_FALSE(detour->redirect->headers.has("Authorization"));
    EXPECT_FALSE(detour->redirect->body);
}

}  // namespace
