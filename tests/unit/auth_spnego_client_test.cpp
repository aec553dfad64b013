// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/spnego_client.h"
#include "http/client.h"
#include "scripted_transport.h"

namespace {

using tarn::Result;
using tarn::auth::SpnegoClient;
using tarn::http::Request;
using tarn::http::Response;
using tarn::test::HeaderList;
using tarn::test::ScriptedTransport;

// Hands out "token-1", "token-2", ... and notes the service hosts asked for.
class CountingTokens : public tarn::auth::TokenSource {
  public:
    // Borrowed from the fixture. Its length numbers the tokens, so clearing it starts again at
    // "token-1".
    std::vector<std::string>* hosts;
    std::optional<std::string> failure;
    explicit CountingTokens(std::vector<std::string>* seen) : hosts(seen) {}

    Result<std::string> token(const std::string& serviceHost) override {
        // Noted before the failure is returned, so a call that fails is seen in the list too.
        hosts->push_back(serviceHost);
        if (failure) return tarn::makeError(*failure);
        return "token-" + std::to_string(hosts->size());
    }
};

const HeaderList kNegotiate = {{"WWW-Authenticate", "Negotiate"}};

// Members are built in the order they stand and destroyed in reverse: the client needs the
// transport and the jar, and `spnego` needs the client, the tokens and `dns` declared before it.
struct SpnegoFixture : ::testing::Test {
    ScriptedTransport transport;
    tarn::http::CookieJar jar;
    tarn::http::Client client{transport, jar};
    std::vector<std::string> hosts;
    // Owned by `spnego` below through a `unique_ptr`; this plain pointer stays for tests that set
    // `failure`, and must not be deleted.
    CountingTokens* tokens = new CountingTokens(&hosts);
    std::map<std::string, std::string> dns = {{"gw.example.com", "GW.Example.COM."}};
    SpnegoClient spnego{client, std::unique_ptr<CountingTokens>(tokens),
                        [this](const std::string& host) -> std::optional<std::string> {
                            // Looks into the map at the time of the call, so a test can add names
                            // after the client is built.
                            auto it = dns.find(host);
                            if (it == dns.end()) return std::nullopt;
                            return it->second;
                        }};

    static Request request(std::string method, std::string url,
                           std::optional<std::string> body = {}) {
        Request r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.body = std::move(body);
        return r;
    }

    std::optional<std::string> header(size_t index, const std::string& name) const {
        // `at` throws for a request that was never sent, which fails the test instead of reading
        // past the end.
        return transport.received.at(index).headers.get(name);
    }
};

TEST_F(SpnegoFixture, AnAnswerWithoutChallengeGetsNoToken) {
    transport.answer(200);
    auto answer = spnego.send(request("GET", "https://gw.example.com/web/api/get-session-info"));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(transport.received.size(), 1u);
    EXPECT_TRUE(hosts.empty());
}

TEST_F(SpnegoFixture, ABareNegotiateChallengeIsAnsweredWithATokenAndTheSameBody) {
    transport.answer(401, {{"WWW-Authenticate", "Negotiate"}, {"Set-Cookie", "s=1; Path=/"}});
    transport.answer(200);
    // Longer than the buffer a short `std::string` keeps inside itself, so a move hands over the
    // same heap block and the address can be compared.
    const std::string body = "{\"id\":1,\"rule\":{\"name\":\"long enough for the heap\"}}";
    auto edit = request("POST", "https://gw.example.com:8443/web/api/edit-rule", body);
    const char* bodyAt = edit.body->data();
    auto answer = spnego.send(std::move(edit));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 200);
    ASSERT_EQ(transport.received.size(), 2u);
    EXPECT_FALSE(header(0, "Authorization"));
    // "dG9rZW4tMQ==" is "token-1" in base64 with padding.
    EXPECT_EQ(header(1, "Authorization"), "Negotiate dG9rZW4tMQ==");
    EXPECT_EQ(transport.received[1].body, body);
    // Sent twice, copied never: the body can be a whole rule.
    EXPECT_EQ(transport.bodyAt, (std::vector<const char*>{bodyAt, bodyAt}));
    EXPECT_EQ(transport.received[1].method, "POST");
    EXPECT_EQ(header(1, "Cookie"), "s=1");  // stored from the 401
    // The port belongs to the Host header but not to the service name.
    EXPECT_EQ(hosts, std::vector<std::string>{"gw.example.com"});
    EXPECT_EQ(header(1, "Host"), "gw.example.com:8443");
}

TEST_F(SpnegoFixture, OtherChallengesAreReturnedAsTheyAre) {
    // The client answers a first challenge that is exactly `Negotiate`. A token after it, small
    // letters, a second scheme on the same line or another header before it each leave the 401 as
    // the final answer.
    const HeaderList cases[] = {
        {{"WWW-Authenticate", "Negotiate abcd"}},
        {{"WWW-Authenticate", "negotiate"}},
        {{"WWW-Authenticate", "NTLM"}},
        {{"WWW-Authenticate", "NTLM"}, {"WWW-Authenticate", "Negotiate"}},
        {{"WWW-Authenticate", "Negotiate, NTLM"}},
        {},
    };
    for (const auto& headers : cases) {
        transport.received.clear();
        transport.answer(401, headers);
        auto answer = spnego.send(request("GET", "https://gw.example.com/web/api/get-rule?id=1"));
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(answer->status, 401);
        EXPECT_EQ(transport.received.size(), 1u);
    }
    // The challenge counts with status 401 alone; a 403 with the same header is final.
    transport.answer(403, kNegotiate);
    auto forbidden = spnego.send(request("GET", "https://gw.example.com/"));
    ASSERT_TRUE(forbidden);
    EXPECT_EQ(forbidden->status, 403);
    EXPECT_TRUE(hosts.empty());
}

TEST_F(SpnegoFixture, ARefusedTokenIsSentOnceMoreAndThenTheRefusalReturned) {
    // More refusals than the client may use: with three requests sent, two answers stay in the
    // script, so the stop is the client's own choice.
    for (int i = 0; i < 5; ++i) transport.answer(401, kNegotiate);
    auto answer = spnego.send(request("GET", "https://gw.example.com/web/api/get-session-info"));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->status, 401);
    ASSERT_EQ(transport.received.size(), 3u);
    EXPECT_EQ(header(1, "Authorization"), "Negotiate dG9rZW4tMQ==");
    // This is "token-2": the second try asks for a new token and does not repeat the refused one.
    EXPECT_EQ(header(2, "Authorization"), "Negotiate dG9rZW4tMg==");
}

TEST_F(SpnegoFixture, ServiceNamesComeFromTheCanonicalNameInLowerCase) {
    struct Case {
        std::string url;
        std::string service;
        std::string hostHeader;
    };
    dns["alias.example.com"] = "Real.Example.com";
    // A canonical name is put in lower case and loses its final dot. When the lookup finds
    // nothing, the host is used as written, capitals too, less a final dot. The Host header keeps
    // the alias and the port, and the brackets of an IPv6 address stay there but not in the
    // service name.
    const Case cases[] = {
        {"https://gw.example.com/", "gw.example.com", "gw.example.com"},
        {"https://gw.example.com./", "gw.example.com", "gw.example.com"},
        {"https://alias.example.com:444/", "real.example.com", "real.example.com:444"},
        {"https://Unknown.Example.org/", "Unknown.Example.org", "Unknown.Example.org"},
        {"https://unknown.example.org.:8443/", "unknown.example.org", "unknown.example.org:8443"},
        {"https://[::1]:8443/", "::1", "[::1]:8443"},
    };
    for (const auto& c : cases) {
        transport.received.clear();
        hosts.clear();
        transport.answer(401, kNegotiate);
        transport.answer(200);
        auto answer = spnego.send(request("GET", c.url));
        ASSERT_TRUE(answer) << c.url << ": " << answer.error().message;
        EXPECT_EQ(hosts, std::vector<std::string>{c.service}) << c.url;
        EXPECT_EQ(header(1, "Host"), c.hostHeader) << c.url;
    }
}

TEST_F(SpnegoFixture, TokenFailuresEndTheRequest) {
    tokens->failure = "could not initialize context: no ticket";
    transport.answer(401, kNegotiate);
    auto answer = spnego.send(request("GET", "https://gw.example.com/"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "could not initialize context: no ticket");
    EXPECT_EQ(transport.received.size(), 1u);
}

TEST_F(SpnegoFixture, RedirectsDropTheTokenAndAreCountedOverTheWholeRun) {
    transport.answer(401, kNegotiate);
    // A 307 keeps the method and the body, so the body must arrive at the new address as well.
    transport.answer(307, {{"Location", "/moved"}});
    transport.answer(200);
    auto first = spnego.send(request("POST", "https://gw.example.com/web/api/edit-rule", "body"));
    ASSERT_TRUE(first) << first.error().message;
    ASSERT_EQ(transport.received.size(), 3u);
    EXPECT_TRUE(header(1, "Authorization"));
    EXPECT_FALSE(header(2, "Authorization"));
    EXPECT_EQ(transport.received[2].url, "https://gw.example.com/moved");
    EXPECT_EQ(transport.received[2].body, "body");

    // One redirect is used up; eight more pass, the tenth in all ends its request.
    for (int i = 0; i < 8; ++i) transport.answer(302, {{"Location", "/next"}});
    transport.answer(200);
    auto second = spnego.send(request("GET", "https://gw.example.com/web/api/get-rule?id=1"));
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(second->status, 200);

    transport.received.clear();
    // No answer follows in the script, so a client that went on would report "script exhausted"
    // and not the limit.
    transport.answer(302, {{"Location", "/again"}});
    auto third = spnego.send(request("GET", "https://gw.example.com/web/api/get-rule?id=1"));
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().message, "stopped after 10 redirects");
    EXPECT_EQ(transport.received.size(), 1u);
}

// A ticket is for the origin the request was sent to: after a redirect to another origin a
// Negotiate challenge is returned unanswered, and no service ticket is asked for.
TEST_F(SpnegoFixture, NoTokenIsMadeForAnotherOrigin) {
    // Another port, another host and a subdomain each make another origin. The redirects of this
    // test add up in the shared count, 3 here and 2 below, and the tenth would fail.
    for (const std::string location : {"https://gw.example.com:8443/x", "https://other.example/x",
                                       "https://sub.gw.example.com/x"}) {
        transport.received.clear();
        transport.answer(302, {{"Location", location}});
        transport.answer(401, kNegotiate);
        auto answer = spnego.send(request("GET", "https://gw.example.com/web/api/get-rule?id=1"));
        ASSERT_TRUE(answer) << location << ": " << answer.error().message;
        EXPECT_EQ(answer->status, 401) << location;
        ASSERT_EQ(transport.received.size(), 2u) << location;
        EXPECT_EQ(transport.received[1].url, location);
        EXPECT_FALSE(header(1, "Authorization")) << location;
        EXPECT_FALSE(header(1, "Tarn-Xsrf-Token")) << location;
    }
    EXPECT_TRUE(hosts.empty());

    // Back on the original origin, the gateway gets its token again.
    transport.received.clear();
    transport.answer(302, {{"Location", "https://other.example/x"}});
    transport.answer(302, {{"Location", "https://gw.example.com/web/api/get-rule?id=1"}});
    transport.answer(401, kNegotiate);
    transport.answer(200);
    auto back = spnego.send(request("GET", "https://gw.example.com/web/api/get-rule?id=1"));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back->status, 200);
    EXPECT_EQ(hosts, std::vector<std::string>{"gw.example.com"});
    // Index 3 is the fourth request: the first one, the other host, the return without a token and
    // the return with it.
    EXPECT_EQ(transport.received.at(3).url, "https://gw.example.com/web/api/get-rule?id=1");
}

TEST_F(SpnegoFixture, ALoginRedirectedToAnotherOriginEndsBeforeAnythingGoesThere) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://other.example/login",
         "redirect to another origin refused: the request carries credentials"},
        {"http://gw.example.com/login", "redirect to a non-https URL refused"},
    };
    for (const auto& [location, cause] : cases) {
        transport.received.clear();
        transport.answer(302, {{"Location", location}});
        auto login = request("GET", "https://gw.example.com/web/api/get-session-info");
        // Turns a redirect to another origin from something to follow into an error.
        login.carriesCredentials = true;
        auto answer = spnego.send(login);
        ASSERT_FALSE(answer) << location;
        // The URL named is the target of the redirect, not the one asked for.
        EXPECT_EQ(answer.error().message, "Get \"" + location + "\": " + cause);
        EXPECT_EQ(transport.received.size(), 1u) << location;
    }
    EXPECT_TRUE(hosts.empty());
}

TEST_F(SpnegoFixture, TransportFailuresComeBackAsTheClientReportsThem) {
    // Nothing is queued, so the first send already fails, and the error keeps the form the HTTP
    // client gave it.
    auto answer = spnego.send(request("GET", "https://gw.example.com/web/api/get-session-info"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message,
              "Get \"https://gw.example.com/web/api/get-session-info\": script exhausted");
}

}  // namespace
