// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "http/curl_transport.h"
#include "http/tls_config.h"
#include "loopback_server.h"
#include "tls_test_files.h"
#include "tool/shown.h"

namespace {

using tarn::http::buildTLSConfig;
using tarn::http::CurlTransport;
using tarn::http::Request;
using tarn::http::TlsSettings;
using tarn::test::httpAnswer;
using tarn::test::LoopbackServer;

// Sends GET requests through the transport to a TLS server on loopback and checks which trust
// settings let the exchange through, what the error says otherwise, and how often a handshake is
// made. The fixture creates the certificates, and its settings method turns a CA file and the
// insecure flag into what the transport takes. The tests look at both ends: the answer or error on
// the client's side, and the connections, handshakes and requests the server saw.
Request get(const std::string& url) {
    Request r;
    r.method = "GET";
    r.url = url;
    return r;
}

// A gateway on loopback whose self-signed certificate names only "localhost".
struct TlsTransportTest : ::testing::Test {
    // Must stay the first member: the two certificates below are made with it in their
    // initialisers, and members are initialised in order of declaration.
    tarn::test::TempDir dir;
    tarn::test::SelfSigned gateway = tarn::test::makeSelfSigned(dir, "localhost", "DNS:localhost");
    // Carries the same DNS name as the gateway's certificate, so when it alone is in the pool, a
    // refusal is about trust and not about the name.
    tarn::test::SelfSigned stranger = tarn::test::makeSelfSigned(dir, "stranger", "DNS:localhost");

    // A failed build is recorded without ending the test, because gtest's fatal assertions cannot
    // be used in a function that returns a value; default settings are returned instead.
    TlsSettings settings(const std::string& caFile, bool insecure) {
        auto built = buildTLSConfig(caFile, insecure);
        if (!built) ADD_FAILURE() << built.error().message;
        return built.value_or(TlsSettings{});
    }
};

TEST_F(TlsTransportTest, VerifiesAsTheSettingsSay) {
    struct Case {
        std::string name;
        std::string caFile;
        bool insecure;
        std::string host;
        bool succeeds;
    };
    const Case cases[] = {
        {"pool with the gateway's certificate", gateway.certPath, false, "localhost", true},
        {"pool with another certificate", stranger.certPath, false, "localhost", false},
        {"system roots", "", false, "localhost", false},
        {"host name still verified with a pool", gateway.certPath, false, "127.0.0.1", false},
        {"insecure", "", true, "localhost", true},
        {"insecure accepts a wrong name", "", true, "127.0.0.1", true},
    };
    for (const auto& c : cases) {
        LoopbackServer server({{httpAnswer(200, {}, "secret")}},
                              tarn::test::makeServerContext(gateway.certPath, gateway.keyPath));
        CurlTransport transport(settings(c.caFile, c.insecure));
        auto answer = transport.roundTrip(get(server.url("/", c.host)));
        EXPECT_EQ(answer.has_value(), c.succeeds)
            << c.name << ": " << (answer ? "" : answer.error().message);
        EXPECT_EQ(answer.value_or(tarn::http::Response{}).body, c.succeeds ? "secret" : "")
            << c.name;
        // Checked for the refused handshakes as well: the client offers no ALPN whatever the
        // settings.
        EXPECT_FALSE(server.alpnOffered()) << c.name;
    }
}

// The name check quotes the certificate's common name, which the gateway chose: the message
// carries it as it is, and control characters in it reach the terminal inert.
TEST_F(TlsTransportTest, NameMismatchQuotesTheCertificateNameInert) {
    // The certificate is put into the pool itself, so trust is established and only the name can
    // fail the connection.
    const auto named = tarn::test::makeSelfSignedByCommonName(dir, "named", "gw\x1b[2J\rname");
    LoopbackServer server({{httpAnswer(200, {}, "secret")}},
                          tarn::test::makeServerContext(named.certPath, named.keyPath));
    CurlTransport transport(settings(named.certPath, false));
    auto answer = transport.roundTrip(get(server.url("/", "localhost")));
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().message.find("'gw\x1b[2J\rname'"), std::string::npos)
        << answer.error().message;
    // The escape byte becomes the four characters \x1b and the carriage return \x0d, so the name
    // stays readable while neither raw byte is left.
    const auto shown = tarn::tool::shown(answer.error().message);
    EXPECT_NE(shown.find("'gw\\x1b[2J\\x0dname'"), std::string::npos) << shown;
    EXPECT_EQ(shown.find_first_of("\x1b\r"), std::string::npos);
}

// A trust store that OpenSSL refuses to build ends the connection with OpenSSL's side of the
// story, not with libcurl's word that some set-up step failed.
TEST_F(TlsTransportTest, PoolThatCannotBeBuiltIsReportedWithItsCause) {
    LoopbackServer server({{httpAnswer(200, {}, "secret")}},
                          tarn::test::makeServerContext(gateway.certPath, gateway.keyPath));
    TlsSettings refused = settings(gateway.certPath, false);
    refused.parsedCertificates.push_back(nullptr);  // X509_STORE_add_cert takes no null
    CurlTransport transport(refused);
    auto answer = transport.roundTrip(get(server.url("/", "localhost")));
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().message.starts_with(
        "не удалось собрать хранилище сертификатов --cacert: X509_STORE_add_cert: "))
        << answer.error().message;
    // The failure comes before any request is sent, so "secret" is never asked for.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(TlsTransportTest, OneHandshakeServesEveryRequest) {
    LoopbackServer server(
        {{httpAnswer(200, {}, "1")}, {httpAnswer(200, {}, "2")}, {httpAnswer(200, {}, "3")}},
        tarn::test::makeServerContext(gateway.certPath, gateway.keyPath));
    CurlTransport transport(settings(gateway.certPath, false));
    for (const char* body : {"1", "2", "3"}) {
        auto answer = transport.roundTrip(get(server.url("/", "localhost")));
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(answer->body, body);
    }
    // Three requests over one connection and one handshake: the transport has to keep its
    // connection between calls to roundTrip.
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.handshakes(), 1);
    EXPECT_EQ(server.requests()[0].substr(0, 16), "GET / HTTP/1.1\r\n");
}

}  // namespace
