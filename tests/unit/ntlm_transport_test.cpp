// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_transport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "common/base64.h"
#include "http/client.h"
#include "http/cookie_jar.h"
#include "ntlm_test_messages.h"
#include "scripted_transport.h"

namespace {

using tarn::test::HeaderList;
using tarn::test::ScriptedTransport;
using namespace ntlm_test;
using tarn::Result;
using tarn::auth::NtlmAccount;
using tarn::auth::ntlmAccount;
using tarn::auth::NtlmTransport;
using tarn::http::Headers;
using tarn::http::Request;
using tarn::http::Response;
using tarn::http::Transport;

const std::string gateway = "https://gw.example";
const NtlmAccount account = ntlmAccount("CORP\\User", "Password");
const std::string basic = "Basic " + tarn::encodeBase64("CORP\\User:Password");
const std::string challengeHeader = "NTLM " + tarn::encodeBase64(challengeMessage({}));

struct NtlmTransportFixture : ::testing::Test {
    ScriptedTransport inner;
    NtlmTransport transport{inner, account, gateway};

    static Request login(const std::string& url = gateway + "/web/api/get-session-info") {
        Request r;
        r.method = "POST";
        r.url = url;
        r.headers.add("Cookie", "tarn_session=abc");
        r.headers.add("Tarn-Xsrf-Token", "t0k");
        r.body = "{\"x\":1}";
        return r;
    }

    // The NTLM message inside an Authorization value such as "NTLM TlRMTVNT...".
    static std::string message(const std::string& authorization) {
        // Without a blank, find gives npos and npos + 1 wraps to 0, so the whole value is decoded
        // rather than substr throwing.
        auto decoded = tarn::decodeBase64(authorization.substr(authorization.find(' ') + 1));
        return decoded ? *decoded : "<not base64>";
    }
};

// The account is offered on the gateway's origin alone: scheme, host (in any letter case) and
// port, the default port written or not. Elsewhere the request goes out as it came.
TEST_F(NtlmTransportFixture, OnlyRequestsOnTheGatewayOriginGetTheHandshake) {
    struct Case {
        std::string url;
        bool handshake;
    } cases[] = {
        {"https://gw.example/web/api/get-session-info", true},
        {"https://GW.Example:443/other?x=1", true},
        {"https://gw.example:8443/web/api/get-session-info", false},
        {"http://gw.example/web/api/get-session-info", false},
        {"https://other.example/web/api/get-session-info", false},
        {"https://gw.example.other/", false},
        {"gw.example/web/api/get-session-info", false},
    };
    for (const auto& c : cases) {
        inner.received.clear();
        inner.answers.clear();
        Request r = login(c.url);
        r.headers.add("Authorization", "Bearer x");
        inner.answer(401, {{"WWW-Authenticate", "Basic realm=x"}, {"Set-Cookie", "a=b"}});
        inner.answer(200);
        auto answer = transport.roundTrip(r);
        ASSERT_TRUE(answer) << c.url;
        EXPECT_EQ(answer->status, c.handshake ? 200 : 401) << c.url;
        const std::vector<std::string> sent = c.handshake
                                                  ? std::vector<std::string>{"<none>", basic}
                                                  : std::vector<std::string>{"Bearer x"};
        EXPECT_EQ(inner.authorizations(), sent) << c.url;
        EXPECT_EQ(inner.received[0].headers.all().size(),
                  r.headers.all().size() - (c.handshake ? 1 : 0))
            << c.url;
    }
}

TEST_F(NtlmTransportFixture, FullHandshakeKeepsHeadersAndBodyAndReturnsOnlyTheFinalAnswer) {
    // Both schemes are offered in separate headers with NTLM second, so the NTLM prefix checked
    // below shows that preference beats order.
    inner.answer(401, {{"WWW-Authenticate", "Negotiate"},
                       {"WWW-Authenticate", "NTLM"},
                       {"Set-Cookie", "step=a"}});
    inner.answer(401, {{"WWW-Authenticate", challengeHeader}, {"Set-Cookie", "step=c"}});
    inner.answer(200, {{"Set-Cookie", "step=d"}}, "final");
    auto answer = transport.roundTrip(login());
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, "final");
    // The cookies of the two intermediate 401 answers must not show up; an answer merged from
    // several steps would hold step=a or step=c as well.
    EXPECT_EQ(answer->headers.values("Set-Cookie"), std::vector<std::string>{"step=d"});

    ASSERT_EQ(inner.received.size(), 3u);
    auto sent = inner.authorizations();
    EXPECT_EQ(sent[0], "<none>");
    // The length is given because the literal holds zero bytes; 8 bytes of signature and the type
    // 1 in 4 bytes make 12.
    EXPECT_EQ(message(sent[1]).substr(0, 12), std::string("NTLMSSP\0\1\0\0\0", 12));
    // Twelve base64 characters cover 9 bytes, the signature and the low byte of the type, so a
    // final B means type 1 and a final D type 3.
    EXPECT_TRUE(sent[1].starts_with("NTLM TlRMTVNTUAAB"));
    EXPECT_TRUE(sent[2].starts_with("NTLM TlRMTVNTUAAD"));
    const std::string authenticate = message(sent[2]);
    EXPECT_EQ(fieldOf(authenticate, 28), wide("Domain"));
    EXPECT_EQ(fieldOf(authenticate, 36), wide("User"));
    // Every step repeats the full request. The credentials header is replaced and not added to,
    // hence one value at most, and none on the anonymous send.
    for (const auto& r : inner.received) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.body, "{\"x\":1}");
        EXPECT_EQ(r.headers.get("Cookie"), "tarn_session=abc");
        EXPECT_EQ(r.headers.get("Tarn-Xsrf-Token"), "t0k");
        EXPECT_EQ(r.headers.values("Authorization").size(),
                  r.headers.has("Authorization") ? 1u : 0u);
    }
}

// The scheme word of the Negotiate message follows what the last 401 offered.
TEST_F(NtlmTransportFixture, SchemeOfTheNegotiateMessage) {
    // A value counts by how it begins: "NTLMSSP" passes for NTLM, while NTLM further inside a
    // Basic value is not seen, which leaves Negotiate. With both on offer NTLM wins, whatever
    // their order.
    struct Case {
        HeaderList offer;
        std::string prefix;
    } cases[] = {
        {{{"WWW-Authenticate", "NTLM"}}, "NTLM "},
        {{{"WWW-Authenticate", "NTLMSSP"}}, "NTLM "},
        {{{"WWW-Authenticate", "Negotiate"}}, "Negotiate "},
        {{{"WWW-Authenticate", "Negotiate abc"}, {"WWW-Authenticate", "NTLM"}}, "NTLM "},
        {{{"WWW-Authenticate", "Basic realm=x, NTLM"}, {"WWW-Authenticate", "Negotiate"}},
         "Negotiate "},
    };
    for (const auto& c : cases) {
        inner.received.clear();
        inner.answer(401, c.offer);
        // A 200 to the Negotiate message ends the exchange after two sends, which is enough to see
        // the scheme word.
        inner.answer(200);
        ASSERT_TRUE(transport.roundTrip(login()));
        ASSERT_EQ(inner.received.size(), 2u);
        EXPECT_TRUE(inner.authorizations()[1].starts_with(c.prefix + "TlRMTVNT"))
            << inner.authorizations()[1];
    }
}

// The Authenticate message takes its scheme word from the challenge answer.
TEST_F(NtlmTransportFixture, SchemeOfTheAuthenticateMessageFollowsTheChallengeAnswer) {
    const std::string token = tarn::encodeBase64(challengeMessage({}));
    // The data and the scheme word are looked up separately. In the second row the challenge comes
    // from the Negotiate value, yet the bare NTLM beside it decides the word; in the third the
    // Basic value is skipped.
    struct Case {
        HeaderList challenge;
        std::string prefix;
    } cases[] = {
        {{{"WWW-Authenticate", "Negotiate " + token}}, "Negotiate "},
        {{{"WWW-Authenticate", "Negotiate " + token}, {"WWW-Authenticate", "NTLM"}}, "NTLM "},
        {{{"WWW-Authenticate", "Basic realm=\"x y\""}, {"WWW-Authenticate", "NTLM " + token}},
         "NTLM "},
    };
    for (const auto& c : cases) {
        inner.received.clear();
        // Offers Negotiate alone, so an "NTLM " prefix on the third send can only stem from the
        // challenge answer.
        inner.answer(401, {{"WWW-Authenticate", "Negotiate"}});
        inner.answer(401, c.challenge);
        inner.answer(200);
        auto answer = transport.roundTrip(login());
        ASSERT_TRUE(answer) << answer.error().message;
        ASSERT_EQ(inner.received.size(), 3u);
        EXPECT_TRUE(inner.authorizations()[2].starts_with(c.prefix + "TlRMTVNTUAAD"))
            << inner.authorizations()[2];
    }
}

TEST_F(NtlmTransportFixture, ExchangesThatEndEarly) {
    // An early end is no error: the last answer received is returned as it is. A 401 offering
    // neither scheme leads to the caller's own Basic header, and lower-case "ntlm" does not count
    // as an offer. If the Basic try is met with a 401 naming NTLM, the exchange goes on with a
    // Negotiate message. Two blanks in "NTLM  abc" make the piece after the first one empty, so
    // there is no challenge to answer.
    struct Case {
        const char* what;
        std::vector<std::pair<int, HeaderList>> script;
        int finalStatus;
        // Compared as prefixes, since the rest of an NTLM value is a message of its own; the Basic
        // entry is spelled out in full.
        std::vector<std::string> sent;  // Authorization schemes of the sends
    } cases[] = {
        {"anonymous 200", {{200, {}}}, 200, {"<none>"}},
        {"anonymous 403", {{403, {{"WWW-Authenticate", "NTLM"}}}}, 403, {"<none>"}},
        {"basic only, then 200",
         {{401, {{"WWW-Authenticate", "Basic realm=x"}}}, {200, {}}},
         200,
         {"<none>", basic}},
        {"nothing offered twice",
         {{401, {}}, {401, {{"WWW-Authenticate", "ntlm"}}}},
         401,
         {"<none>", basic}},
        {"basic, then NTLM offered",
         {{401, {}}, {401, {{"WWW-Authenticate", "NTLM"}}}, {302, {}}},
         302,
         {"<none>", basic, "NTLM"}},
        {"no challenge in the answer",
         {{401, {{"WWW-Authenticate", "NTLM"}}}, {200, {}}},
         200,
         {"<none>", "NTLM"}},
        {"bare NTLM answer",
         {{401, {{"WWW-Authenticate", "NTLM"}}}, {401, {{"WWW-Authenticate", "NTLM"}}}},
         401,
         {"<none>", "NTLM"}},
        {"empty data piece",
         {{401, {{"WWW-Authenticate", "NTLM"}}}, {500, {{"WWW-Authenticate", "NTLM  abc"}}}},
         500,
         {"<none>", "NTLM"}},
        {"only the first NTLM value counts",
         {{401, {{"WWW-Authenticate", "NTLM"}}},
          {401, {{"WWW-Authenticate", "Negotiate"}, {"WWW-Authenticate", challengeHeader}}}},
         401,
         {"<none>", "NTLM"}},
    };
    for (const auto& c : cases) {
        inner.received.clear();
        for (const auto& [status, headers] : c.script) inner.answer(status, headers);
        auto answer = transport.roundTrip(login());
        ASSERT_TRUE(answer) << c.what << ": " << answer.error().message;
        EXPECT_EQ(answer->status, c.finalStatus) << c.what;
        auto sent = inner.authorizations();
        // Has to stop the test on a mismatch, as the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(sent.size(), c.sent.size()) << c.what;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_TRUE(sent[i].starts_with(c.sent[i])) << c.what << ": " << sent[i];
        // Proves that the whole script was used up, and keeps a leftover answer from reaching the
        // next case.
        EXPECT_TRUE(inner.answers.empty()) << c.what;
    }
}

TEST_F(NtlmTransportFixture, FailuresEndTheExchangeWithTheirText) {
    const HeaderList ntlm = {{"WWW-Authenticate", "NTLM"}};
    auto challengeWith = [](std::string data) {
        return HeaderList{{"WWW-Authenticate", "NTLM " + data}};
    };
    ChallengeLayout lmKey;
    lmKey.flags |= 0x80;
    struct Case {
        const char* what;
        NtlmAccount account;
        std::vector<std::pair<int, HeaderList>> script;  // status 0: the send fails
        std::string text;
        size_t sends;
    } cases[] = {
        {"send fails at A", account, {{0, {}}}, "connection refused", 1},
        {"send fails at B", account, {{401, {}}, {0, {}}}, "connection refused", 2},
        {"send fails at C", account, {{401, ntlm}, {0, {}}}, "connection refused", 2},
        {"send fails at D",
         account,
         {{401, ntlm}, {401, {{"WWW-Authenticate", challengeHeader}}}, {0, {}}},
         "connection refused",
         3},
        {"challenge not base64",
         account,
         {{401, ntlm}, {401, challengeWith("TlRM!AAA")}},
         "illegal base64 data at input byte 4",
         2},
        {"challenge cut short",
         account,
         {{401, ntlm}, {401, challengeWith("TlRMTVNTUAACAAAA")}},
         "challenge message too short: 12 bytes, its fixed part has 48",
         2},
        {"challenge asks for LM_KEY",
         account,
         {{401, ntlm}, {401, challengeWith(tarn::encodeBase64(challengeMessage(lmKey)))}},
         "only NTLM v2 is supported, but server requested v1 (NTLMSSP_NEGOTIATE_LM_KEY)",
         2},
        {"anonymous",
         ntlmAccount("", ""),
         {{401, ntlm}, {401, {{"WWW-Authenticate", challengeHeader}}}},
         "anonymous authentication not supported",
         2},
    };
    for (const auto& c : cases) {
        inner.received.clear();
        for (const auto& [status, headers] : c.script) {
            if (status == 0) {
                inner.fail("connection refused");
            } else {
                inner.answer(status, headers);
            }
        }
        NtlmTransport ntlm{inner, c.account, gateway};
        auto answer = ntlm.roundTrip(login());
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error().message, c.text) << c.what;
        EXPECT_EQ(inner.received.size(), c.sends) << c.what;
        inner.answers.clear();
    }
}

TEST_F(NtlmTransportFixture, ColonInTheUserNameStartsThePassword) {
    inner.answer(401, {{"WWW-Authenticate", "NTLM"}});
    inner.answer(401, {{"WWW-Authenticate", challengeHeader}});
    inner.answer(200);
    NtlmTransport ntlm{inner, ntlmAccount("User:Pass", "word"), gateway};
    ASSERT_TRUE(ntlm.roundTrip(login()));
    const std::string authenticate = message(inner.authorizations()[2]);
    EXPECT_EQ(fieldOf(authenticate, 36), wide("User"));
    EXPECT_NE(toHex(fieldOf(authenticate, 20).substr(0, 16)), "68cd0ab851e51c96aabc927bebef6a1c");
}

// Under the HTTP client, as the login runs: the login follows a redirect only on the gateway's
// origin, where the exchange (here its Basic step) starts over; the account never goes
// elsewhere, not even for a request that is not marked as a login.
TEST(NtlmBehindTheClient, TheAccountIsOfferedOnlyOnTheGatewayOrigin) {
    struct Case {
        std::string location;
        bool carriesCredentials;
        std::vector<std::string> sent;  // the Authorization of each request that went out
        int finalStatus;                // 0: the client refuses the redirect
        std::string error;
    } cases[] = {
        {"/web/api/get-session-info?moved=1", true, {"<none>", "<none>", basic}, 200, ""},
        {"https://gw.example:8443/web/api/get-session-info",
         true,
         {"<none>"},
         0,
         "Get \"https://gw.example:8443/web/api/get-session-info\": redirect to another origin "
         "refused: the request carries credentials"},
        {"http://gw.example:8080/",
         true,
         {"<none>"},
         0,
         "Get \"http://gw.example:8080/\": redirect to a non-https URL refused"},
        {"https://other.example/", false, {"<none>", "<none>"}, 401, ""},
    };
    for (const auto& c : cases) {
        ScriptedTransport inner;
        NtlmTransport ntlm{inner, account, gateway};
        tarn::http::CookieJar jar;
        tarn::http::Client client{ntlm, jar};
        inner.answer(302, {{"Location", c.location}});
        inner.answer(401, {{"WWW-Authenticate", "Basic realm=\"tarn\""}});
        inner.answer(200);
        Request r;
        r.method = "GET";
        r.url = "https://gw.example/web/api/get-session-info";
        r.carriesCredentials = c.carriesCredentials;
        auto answer = client.send(r);
        EXPECT_EQ(inner.authorizations(), c.sent) << c.location;
        if (c.finalStatus == 0) {
            ASSERT_FALSE(answer) << c.location;
            EXPECT_EQ(answer.error().message, c.error);
        } else {
            ASSERT_TRUE(answer) << c.location << ": " << answer.error().message;
            EXPECT_EQ(answer->status, c.finalStatus) << c.location;
        }
    }
}

}  // namespace
