// SPDX-License-Identifier: Apache-2.0
// The gateway client over a scripted wire: the requests of the three logins, of the fetch and of
// the save, in their order and with their headers, and every status failure.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/ntlm_challenge.h"
#include "auth/ntlm_messages.h"
#include "common/base64.h"
#include "config_test_files.h"
#include "gateway/rule_body.h"
#include "gateway/tarn_client.h"
#include "ntlm_test_messages.h"
#include "scripted_transport.h"

namespace {

using tarn::Result;
using tarn::config::KeytabLogin;
using tarn::config::LocalAccount;
using tarn::config::LoginSettings;
using tarn::config::NtlmAccount;
using tarn::gateway::TarnClient;
using tarn::test::HeaderList;
using tarn::test::ScriptedTransport;

// Runs TarnClient against queued answers and reads back what it sent, so neither a gateway nor a
// Kerberos realm is needed. The fixture builds a client for a given login, keeps a pointer to its
// transport and notes keytab and token requests in its own members. A test queues answers in the
// order the requests will go out, then calls Login, GetRule and EditRule, since the later calls
// carry the token and cookies gathered by the login. The last test works without the fixture and
// gives keytab files to loginWithKeytab directly.
const std::string kBase = "https://gw.example:8443";

// Hands out "token-1", "token-2", ... and notes the service hosts asked for.
class CountingTokens : public tarn::auth::TokenSource {
  public:
    explicit CountingTokens(std::vector<std::string>& hosts) : hosts_(hosts) {}

    Result<std::string> token(const std::string& serviceHost) override {
        // The host is noted before the count is read, so the first token is number 1. The number
        // comes from the shared list, not from this object.
        hosts_.push_back(serviceHost);
        return "token-" + std::to_string(hosts_.size());
    }

  private:
    // Borrowed from the fixture, so the list must outlive this source; the test reads it after the
    // client has used it.
    std::vector<std::string>& hosts_;
};

struct TarnClientFixture : ::testing::Test {
    ScriptedTransport* wire = nullptr;  // owned by the client
    std::vector<std::string> tokenHosts;
    std::vector<KeytabLogin> keytabLogins;
    // How many requests had gone out when the keytab login was last asked for; it shows where in
    // the sequence that login runs.
    size_t requestsBeforeKerberosLogin = 0;
    // When set, the keytab login fails with this text. It is read when the login runs, not when
    // the client is built.
    std::optional<std::string> kerberosFailure;

    // Each call points wire at the new client's transport, so answers must be queued after it. The
    // keytab callback holds the fixture's this pointer, so a client must not outlive the fixture.
    std::unique_ptr<TarnClient> client(const LoginSettings& login) {
        auto transport = std::make_unique<ScriptedTransport>();
        wire = transport.get();
        tarn::gateway::KerberosSupport kerberos{
            [this](const KeytabLogin& keytab) -> Result<std::unique_ptr<tarn::auth::TokenSource>> {
                keytabLogins.push_back(keytab);
                // Reads wire at the time of the call, so the count belongs to the transport of the
                // newest client.
                requestsBeforeKerberosLogin = wire->received.size();
                if (kerberosFailure) return tarn::makeError(*kerberosFailure);
                return std::make_unique<CountingTokens>(tokenHosts);
            },
            [](const std::string& host) -> std::optional<std::string> {
                // Gives the canonical name in mixed case and with a final dot. The Kerberos test
                // expects "gw.example.net", so the client has to lower the case and drop the dot.
                if (host == "gw.example") return "GW.Example.NET.";
                return std::nullopt;
            }};
        // The gateway is given as host and port without a scheme; the expected addresses show that
        // https is added.
        return std::make_unique<TarnClient>(tarn::config::Settings{"gw.example:8443", login, {}},
                                            std::move(transport), std::move(kerberos));
    }

    // Method and address of every request on the wire, the base address left out.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const auto& r : wire->received) {
            // An address off the base is listed whole, so a request sent to a wrong host shows up
            // in the comparison.
            const bool onBase = r.url.starts_with(kBase);
            out.push_back(r.method + " " + (onBase ? r.url.substr(kBase.size()) : r.url));
        }
        return out;
    }

    std::string header(size_t request, const std::string& name) const {
        return wire->received.at(request).headers.get(name).value_or("<none>");
    }

    // The four headers that the logins and the rule requests carry, "<none>" where missing.
    std::vector<std::string> commonHeaders(size_t request) const {
        std::vector<std::string> out;
        // The order must match the list built by commonHeadersWith, because the two are compared
        // as vectors.
        for (const char* name : {"Tarn-Xsrf-Token", "Origin", "Referer", "Content-Type"})
            out.push_back(header(request, name));
        return out;
    }

    static std::vector<std::string> commonHeadersWith(const std::string& token) {
        return {token, kBase, kBase + "/en_US/", "application/json"};
    }
};

const std::vector<std::string> kNoCommonHeaders(4, "<none>");

TEST_F(TarnClientFixture, LocalLoginThenFetchAndSaveCarryTheTokenOfTheLogin) {
    // The password holds characters that the JSON writer escapes, so the login body shows the
    // escaping.
    auto gateway = client(LocalAccount{"u", "p<&>"});
    wire->answer(200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t1; Path=/"}});
    wire->answer(200,
                 {{"Set-Cookie", "TARN-XSRF-TOKEN=t2; Path=/"}, {"Set-Cookie", "s=1; Path=/"}});
    // This answer sets a new token cookie and has text after its JSON value; the fetch must
    // succeed all the same.
    wire->answer(200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t3; Path=/"}},
                 R"({"data":{"rule":{"name":"r","n":5.0}},"x":1} trailing)");
    wire->answer(200, {}, R"({"success":true})");

    ASSERT_TRUE(gateway->Login());
    // A negative id is passed through unchanged, into the query here and into the body of the
    // save.
    auto fetched = gateway->GetRule(-3);
    ASSERT_TRUE(fetched) << fetched.error().message;
    const auto rule = tarn::gateway::getRuleBody(fetched->root());
    ASSERT_TRUE(rule) << rule.error().message;
    auto saved = gateway->EditRule(-3, **rule);
    ASSERT_TRUE(saved) << saved.error().message;

    EXPECT_EQ(requests(),
              (std::vector<std::string>{"GET /web/api/get-auth-info?session_autorenew=false",
                                        "POST /web/api/user-login", "GET /web/api/get-rule?id=-3",
                                        "POST /web/api/edit-rule"}));
    // The session opening goes out before there is a token and carries none of the four headers.
    EXPECT_EQ(commonHeaders(0), kNoCommonHeaders);
    EXPECT_FALSE(wire->received[0].body.has_value());
    // The token t1 comes from the answer to the session opening, one request earlier.
    EXPECT_EQ(commonHeaders(1), commonHeadersWith("t1"));
    EXPECT_EQ(wire->received[1].body,
              R"({"password":"p\u003c\u0026\u003e","session_autorenew":false,"username":"u"})");
    // The token is the one after the login; a later token cookie is sent but not taken.
    EXPECT_EQ(commonHeaders(2), commonHeadersWith("t2"));
    EXPECT_FALSE(wire->received[2].body.has_value());
    EXPECT_EQ(commonHeaders(3), commonHeadersWith("t2"));
    // The Cookie header follows the store, which now holds t3, while the token header of the same
    // request stays at t2.
    EXPECT_EQ(header(3, "Cookie"), "TARN-XSRF-TOKEN=t3; s=1");
    // Only the rule goes back, not the "x" beside it. Members are written in sorted order and 5.0
    // as 5, so the text differs from the one fetched though the values are equal.
    EXPECT_EQ(wire->received[3].body, R"({"id":-3,"rule":{"n":5,"name":"r"}})");
    // The rule is written as it is sent, never held as a second text.
    EXPECT_TRUE(wire->streamed[3]);
    EXPECT_EQ(tarn::json::write(saved->root()), R"({"success":true})");
    // A local login proves itself by its body and cookies, so none of the four requests has an
    // Authorization header.
    EXPECT_EQ(wire->authorizations(), std::vector<std::string>(4, "<none>"));
}

TEST_F(TarnClientFixture, TokenIsTheLastTokenCookieSeenAtTheRoot) {
    struct Case {
        const char* what;
        // Cookies of the answer to the session opening, then of the answer to the login itself.
        HeaderList sessionCookies, loginCookies;
        std::string token;
    };
    // A cookie with Path=/web does not apply at the root and so gives no token. Cookies of one
    // name for the host and for the parent domain are separate entries; both apply at the root,
    // and b wins because it came later.
    const Case cases[] = {
        {"no token cookie: empty header", {}, {}, ""},
        {"token for another path", {{"Set-Cookie", "TARN-XSRF-TOKEN=a; Path=/web"}}, {}, ""},
        {"login sets none: the session's stays",
         {{"Set-Cookie", "TARN-XSRF-TOKEN=a; Path=/"}},
         {},
         "a"},
        {"host and parent domain: the later wins",
         {{"Set-Cookie", "TARN-XSRF-TOKEN=a; Path=/"}},
         {{"Set-Cookie", "TARN-XSRF-TOKEN=b; Domain=example; Path=/"}},
         "b"},
    };
    for (const auto& c : cases) {
        auto gateway = client(LocalAccount{"u", "p"});
        wire->answer(200, c.sessionCookies);
        wire->answer(200, c.loginCookies);
        wire->answer(200, {}, R"({})");
        ASSERT_TRUE(gateway->Login()) << c.what;
        ASSERT_TRUE(gateway->GetRule(1)) << c.what;
        EXPECT_EQ(header(2, "Tarn-Xsrf-Token"), c.token) << c.what;
    }
}

// The NTLM login runs the handshake for its own request; the requests before and after it go
// out untouched.
TEST_F(TarnClientFixture, NtlmLoginRunsTheHandshakeForTheAccountOnly) {
    using namespace ntlm_test;
    auto gateway = client(NtlmAccount{"Corp\\alice", "pw"});
    wire->answer(200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t1; Path=/"}});
    // The first try goes out without credentials, and this refusal names the scheme to use. Its
    // cookie must not turn up in later requests.
    wire->answer(401, {{"WWW-Authenticate", "NTLM"}, {"Set-Cookie", "step=anonymous; Path=/"}});
    wire->answer(401, {{"WWW-Authenticate", "NTLM " + tarn::encodeBase64(challengeMessage({}))}});
    wire->answer(
        200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t2; Path=/"}, {"Set-Cookie", "session=n; Path=/"}});
    // Answers the fetch. Were the handshake still active, this offer of NTLM would start another
    // one; instead the 401 comes back as a plain status error.
    wire->answer(401, {{"WWW-Authenticate", "NTLM"}});

    ASSERT_TRUE(gateway->Login());
    auto fetched = gateway->GetRule(9);
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, "get-rule: неожиданный статус 401");

    EXPECT_EQ(requests(), (std::vector<std::string>{
                              "GET /web/api/get-auth-info?session_autorenew=false",
                              "GET /web/api/get-session-info", "GET /web/api/get-session-info",
                              "GET /web/api/get-session-info", "GET /web/api/get-rule?id=9"}));
    const auto sent = wire->authorizations();
    EXPECT_EQ(sent[0], "<none>");
    EXPECT_EQ(sent[1], "<none>");
    // Checked with ASSERT because the code below cuts a prefix of five characters off these two
    // headers and decodes the rest.
    ASSERT_TRUE(sent[2].starts_with("NTLM ")) << sent[2];
    ASSERT_TRUE(sent[3].starts_with("NTLM ")) << sent[3];
    EXPECT_EQ(sent[4], "<none>");

    const auto negotiate = tarn::decodeBase64(sent[2].substr(5));
    ASSERT_TRUE(negotiate);
    // Eight bytes of signature with its closing zero, then the message type 1 in four
    // little-endian bytes. The length 12 is given because the text holds zero bytes that would
    // otherwise end it early.
    EXPECT_EQ(negotiate->substr(0, 12), std::string("NTLMSSP\0\1\0\0\0", 12));
    // The first message carries the configured domain in capitals: Corp goes out as CORP.
    EXPECT_EQ(fieldOf(*negotiate, 16), "CORP");
    const auto authenticate = tarn::decodeBase64(sent[3].substr(5));
    ASSERT_TRUE(authenticate);
    EXPECT_EQ(authenticate->substr(0, 12), std::string("NTLMSSP\0\3\0\0\0", 12));
    // The final message names the domain "Domain", not the configured Corp, while the user name
    // stays the configured one.
    EXPECT_EQ(fieldOf(*authenticate, 28), wide("Domain"));
    EXPECT_EQ(fieldOf(*authenticate, 36), wide("alice"));

    EXPECT_EQ(commonHeaders(0), kNoCommonHeaders);
    // The three requests of the handshake share the token t1, since t2 arrives only with the
    // answer to the last of them.
    for (size_t n = 1; n <= 3; ++n) EXPECT_EQ(commonHeaders(n), commonHeadersWith("t1")) << n;
    // Cookies of the answers inside the handshake are not kept; those of its final answer are.
    EXPECT_EQ(commonHeaders(4), commonHeadersWith("t2"));
    EXPECT_EQ(header(4, "Cookie"), "TARN-XSRF-TOKEN=t2; session=n");
}

// The configured account reaches the wire as the login hands it over: the NTLM messages are
// those of the account written out by hand here, and a gateway that offers only Basic gets the
// user name and password as configured.
TEST_F(TarnClientFixture, NtlmAccountReachesTheWireAsConfigured) {
    using namespace ntlm_test;
    using tarn::auth::NtlmUser;
    ChallengeLayout layout;
    // With a time stamp of its own, the challenge fixes every byte of the answer but the client
    // challenge, which the answer carries.
    layout.targetInfo = avPair(7, fromHex("0090d336b734c301")) + exampleTargetInfo();
    // One challenge serves both sides: the wire sends it to the client, and its parsed form goes
    // into the expected answer.
    const std::string challenge = challengeMessage(layout);
    const auto parsed = tarn::auth::parseChallenge(challenge);
    ASSERT_TRUE(parsed) << parsed.error().message;
    struct Case {
        NtlmAccount configured;
        // Written out by hand so that a mistake in the conversion cannot cancel itself out. A
        // colon in the user name moves the split: "Corp\al:ice" with "p:w" gives user "al" and
        // password "ice:p:w", as if the two were joined by a colon and cut at the first one. A
        // name with "@" stays whole and has no separate domain.
        tarn::auth::NtlmAccount account;
    } cases[] = {
        {{"Corp\\alice", "pw"}, {NtlmUser{"Corp", "alice", true}, "pw"}},
        {{"alice@corp.example", "pw"}, {NtlmUser{std::nullopt, "alice@corp.example", false}, "pw"}},
        {{"alice", "p:w"}, {NtlmUser{std::nullopt, "alice", true}, "p:w"}},
        {{"Corp\\al:ice", "p:w"}, {NtlmUser{"Corp", "al", true}, "ice:p:w"}},
        {{"Отдел\\Алиса", "пароль"}, {NtlmUser{"Отдел", "Алиса", true}, "пароль"}},
    };
    for (const auto& c : cases) {
        const std::string& name = c.configured.username;
        auto gateway = client(c.configured);
        wire->answer(200);
        wire->answer(401, {{"WWW-Authenticate", "NTLM"}});
        wire->answer(401, {{"WWW-Authenticate", "NTLM " + tarn::encodeBase64(challenge)}});
        wire->answer(200);
        ASSERT_TRUE(gateway->Login()) << name;
        const auto sent = wire->authorizations();
        // Stops here on a wrong count, because the next lines index the third and fourth header.
        ASSERT_EQ(sent.size(), 4u) << name;
        const auto negotiate = tarn::decodeBase64(sent[2].substr(5));
        const auto authenticate = tarn::decodeBase64(sent[3].substr(5));
        ASSERT_TRUE(negotiate && authenticate) << name;
        const auto expectedNegotiate = tarn::auth::negotiateMessage(c.account.name);
        ASSERT_TRUE(expectedNegotiate) << name;
        // Compared as hexadecimal so that a mismatch in these binary messages can be read in the
        // test output.
        EXPECT_EQ(toHex(*negotiate), toHex(*expectedNegotiate)) << name;
        // The NT response: proof (16 bytes), blob header (8), time stamp (8), client challenge.
        const std::string clientChallenge = fieldOf(*authenticate, 20).substr(32, 8);
        // The client challenge differs from run to run, so it is read out of the sent message, at
        // offset 16 + 8 + 8 = 32 of the NT response, and used to build the expected one.
        // Everything else must then agree byte for byte.
        const auto expectedAuthenticate =
            tarn::auth::authenticateMessage(*parsed, c.account, clientChallenge, 0);
        ASSERT_TRUE(expectedAuthenticate) << name;
        EXPECT_EQ(toHex(*authenticate), toHex(*expectedAuthenticate)) << name;

        // The new client is built before the old one is destroyed, so wire already points to the
        // new transport and its list of requests starts empty.
        gateway = client(c.configured);
        wire->answer(200);
        wire->answer(401, {{"WWW-Authenticate", "Basic realm=\"gw\""}});
        wire->answer(200);
        ASSERT_TRUE(gateway->Login()) << name;
        // Basic takes the configured text without splitting off a domain: "Corp\al:ice" with "p:w"
        // is encoded as "Corp\al:ice:p:w".
        const std::string basic =
            "Basic " + tarn::encodeBase64(name + ":" + std::string(c.configured.password.view()));
        EXPECT_EQ(wire->authorizations(), (std::vector<std::string>{"<none>", "<none>", basic}))
            << name;
    }
}

TEST_F(TarnClientFixture, KerberosLoginRunsFirstAndEveryLaterRequestCanBeAnsweredWithAToken) {
    auto gateway = client(KeytabLogin{"/etc/k.keytab", "svc@R"});
    // A bare Negotiate offer, without data after the scheme, is what makes the client send a
    // token.
    const HeaderList negotiate = {{"WWW-Authenticate", "Negotiate"}};
    wire->answer(200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t1; Path=/"}});
    wire->answer(401, negotiate);
    wire->answer(200, {{"Set-Cookie", "TARN-XSRF-TOKEN=t2; Path=/"}});
    // The fetch is challenged again although the login succeeded, so the ability to answer with a
    // token must last beyond Login.
    wire->answer(401, negotiate);
    wire->answer(200, {}, R"({"data":{"rule":{}}})");
    wire->answer(200, {}, "null");

    ASSERT_TRUE(gateway->Login());
    auto fetched = gateway->GetRule(4);
    ASSERT_TRUE(fetched) << fetched.error().message;
    const auto rule = tarn::gateway::getRuleBody(fetched->root());
    ASSERT_TRUE(rule) << rule.error().message;
    auto saved = gateway->EditRule(4, **rule);
    ASSERT_TRUE(saved) << saved.error().message;
    // A JSON null is an accepted answer to the save; only the status decides.
    EXPECT_TRUE(saved->root().isNull());

    ASSERT_EQ(keytabLogins.size(), 1u);
    EXPECT_EQ(keytabLogins[0].keytab, "/etc/k.keytab");
    EXPECT_EQ(keytabLogins[0].principal, "svc@R");
    // One request, the session opening, had gone out before the keytab was used; the first
    // get-session-info came after it.
    EXPECT_EQ(requestsBeforeKerberosLogin, 1u);
    EXPECT_EQ(requests(), (std::vector<std::string>{
                              "GET /web/api/get-auth-info?session_autorenew=false",
                              "GET /web/api/get-session-info", "GET /web/api/get-session-info",
                              "GET /web/api/get-rule?id=4", "GET /web/api/get-rule?id=4",
                              "POST /web/api/edit-rule"}));
    // A token goes out only in reply to a challenge, and each challenge gets a fresh one. The save
    // is answered 200 at once and so goes without, even though two tokens were made earlier.
    EXPECT_EQ(wire->authorizations(),
              (std::vector<std::string>{"<none>", "<none>",
                                        "Negotiate " + tarn::encodeBase64("token-1"), "<none>",
                                        "Negotiate " + tarn::encodeBase64("token-2"), "<none>"}));
    EXPECT_EQ(tokenHosts, (std::vector<std::string>{"gw.example.net", "gw.example.net"}));
    // The answer to the challenge carries the canonical name with the port in its Host header,
    // while its address still begins with the configured base, as the list of requests shows.
    EXPECT_EQ(header(2, "Host"), "gw.example.net:8443");
    EXPECT_EQ(commonHeaders(0), kNoCommonHeaders);
    EXPECT_EQ(commonHeaders(1), commonHeadersWith("t1"));
    EXPECT_EQ(commonHeaders(2), commonHeadersWith("t1"));
    EXPECT_EQ(commonHeaders(4), commonHeadersWith("t2"));
    EXPECT_EQ(commonHeaders(5), commonHeadersWith("t2"));
    EXPECT_EQ(wire->received[5].body, R"({"id":4,"rule":{}})");
}

TEST_F(TarnClientFixture, FailedKerberosLoginEndsTheLoginAfterTheSessionOpening) {
    // Must come out of Login word for word, with no step name put before it.
    kerberosFailure = "не удалось загрузить keytab : open : No such file or directory";
    auto gateway = client(KeytabLogin{"", ""});
    // One answer is enough, since nothing may be sent once the keytab login has failed.
    wire->answer(200);
    auto login = gateway->Login();
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().message, *kerberosFailure);
    EXPECT_EQ(requests(),
              std::vector<std::string>{"GET /web/api/get-auth-info?session_autorenew=false"});
}

struct Answer {
    int status;  // 0: the wire fails with the body as its text
    HeaderList headers;
    std::string body;
};

struct FailureCase {
    const char* what;
    LoginSettings login;
    // One entry for each request in the order sent, handshake steps included.
    std::vector<Answer> answers;
    std::string message;
    size_t requests;  // sent in all: nothing follows the failure
};

// Login, fetch and save in turn, as a run makes them; the first failure's text.
std::string firstFailure(TarnClient& gateway) {
    // The error text is taken at the first failing step and the later steps are not tried, so the
    // count of requests shows where the run ended.
    if (auto login = gateway.Login(); !login) return login.error().message;
    auto fetched = gateway.GetRule(7);
    if (!fetched) return fetched.error().message;
    // Sends the fetched document itself as the rule, without getRuleBody, because the table
    // answers the fetch with a bare "{}" that holds no rule.
    auto saved = gateway.EditRule(7, fetched->root());
    // No expected message equals "<saved>", so a run that succeeds by mistake fails the
    // comparison.
    return saved ? "<saved>" : saved.error().message;
}

TEST_F(TarnClientFixture, EveryStatusFailureHasItsMessage) {
    const LocalAccount local{"u", "p"};
    const HeaderList basicOnly = {{"WWW-Authenticate", "Basic realm=\"gw\""}};
    const std::string sessionInfo = "get-session-info";
    // A wrong status is reported under the name of the step, with the login kind in brackets for
    // NTLM and Kerberos. A failure of the wire is reported under the method and full address
    // instead. Only the save adds the answer's body, so a 502 without one ends in a colon and a
    // blank. A 201 fails the local login just as an error status does.
    const FailureCase cases[] = {
        {"session opening refused",
         local,
         {{401, {}, "no"}},
         "get-auth-info: неожиданный статус 401",
         1},
        {"local login answered 201",
         local,
         {{200, {}, ""}, {201, {}, ""}},
         "user-login: неожиданный статус 201",
         2},
        {"ntlm: anonymous request refused",
         NtlmAccount{"u", "p"},
         {{200, {}, ""}, {403, {}, ""}},
         sessionInfo + " (ntlm): неожиданный статус 403",
         2},
        {"ntlm: Basic refused again",
         NtlmAccount{"u", "p"},
         {{200, {}, ""}, {401, basicOnly, ""}, {401, basicOnly, ""}},
         sessionInfo + " (ntlm): неожиданный статус 401",
         3},
        {"kerberos: a challenge with data gets no token",
         KeytabLogin{"k", "p@R"},
         {{200, {}, ""}, {401, {{"WWW-Authenticate", "Negotiate abc"}}, ""}},
         sessionInfo + " (kerberos): неожиданный статус 401",
         2},
        {"fetch answered 404",
         local,
         {{200, {}, ""}, {200, {}, ""}, {404, {}, "{}"}},
         "get-rule: неожиданный статус 404",
         3},
        {"save answered 500: the body follows as it came, escaped where it is shown",
         local,
         {{200, {}, ""}, {200, {}, ""}, {200, {}, "{}"}, {500, {}, "internal\nerror\x1b[2J"}},
         "edit-rule: неожиданный статус 500: internal\nerror\x1b[2J",
         4},
        {"save answered 502 without a body",
         local,
         {{200, {}, ""}, {200, {}, ""}, {200, {}, "{}"}, {502, {}, ""}},
         "edit-rule: неожиданный статус 502: ",
         4},
        {"wire fails at the session opening",
         local,
         {{0, {}, "connection refused"}},
         "Get \"" + kBase + "/web/api/get-auth-info?session_autorenew=false\": connection refused",
         1},
        {"wire fails at the save",
         local,
         {{200, {}, ""}, {200, {}, ""}, {200, {}, "{}"}, {0, {}, "reset"}},
         "Post \"" + kBase + "/web/api/edit-rule\": reset",
         4},
    };
    for (const auto& c : cases) {
        // A new client for each case starts with an empty transport, so answers left by one case
        // cannot reach the next.
        auto gateway = client(c.login);
        for (const auto& a : c.answers) {
            if (a.status == 0)
                wire->fail(a.body);
            else
                wire->answer(a.status, a.headers, a.body);
        }
        EXPECT_EQ(firstFailure(*gateway), c.message) << c.what;
        EXPECT_EQ(wire->received.size(), c.requests) << c.what;
    }
}

// The Kerberos login of a real run checks its settings in a fixed order: the keytab first, so a
// section without keys is reported by the keytab's message, then the principal.
TEST(KeytabLogin, ChecksTheKeytabBeforeThePrincipal) {
    const ScratchDir dir;
    // Two header bytes and no entries: the file loads as a keytab, so the cases that use it get as
    // far as the check of the principal. The length is given so that exactly these two bytes are
    // written.
    const std::string emptyKeytab = dir.write("empty.keytab", std::string("\x05\x02", 2));
    struct Case {
        KeytabLogin login;
        std::string messageStart;
    };
    // The third case has no principal and the fourth a malformed one, both with a loadable keytab.
    // In the first, keytab and principal are both missing and the keytab is the one reported.
    const Case cases[] = {
        {{"", ""}, "не удалось загрузить keytab : "},
        {{dir.path("absent"), "svc@R"}, "не удалось загрузить keytab " + dir.path("absent") + ": "},
        {{emptyKeytab, ""}, "в секции [kerberos] не задан principal"},
        {{emptyKeytab, "svc@"}, "principal \"svc@\" должен быть вида service/host@REALM"},
    };
    for (const auto& c : cases) {
        auto tokens = tarn::gateway::loginWithKeytab(c.login);
        ASSERT_FALSE(tokens) << c.login.keytab;
        // Only the start is compared, because the reason after a load failure is left open by the
        // table.
        EXPECT_TRUE(tokens.error().message.starts_with(c.messageStart)) << tokens.error().message;
    }
}

}  // namespace
