// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstdlib>

#include "gzip_packing.h"
#include "http/client.h"
#include "http/cookie_jar.h"
#include "http/curl_transport.h"
#include "loopback_server.h"
#include "scripted_transport.h"

namespace {

using tarn::http::Client;
using tarn::http::CookieJar;
using tarn::http::CurlTransport;
using tarn::http::Request;
using tarn::http::TlsSettings;
using tarn::http::TransportLimits;
using tarn::test::httpAnswer;
using tarn::test::LoopbackServer;
using tarn::test::makeLoopbackContext;
using tarn::test::RefusingPort;
using tarn::test::Reply;

// The transport speaks https only; these tests are not about the certificate, so any is taken.
TlsSettings anyCertificate() {
    TlsSettings settings;
    settings.verify = TlsSettings::Verify::nothing;
    return settings;
}

Request get(const std::string& url) {
    Request r;
    r.method = "GET";
    r.url = url;
    return r;
}

// Labels the bytes as gzip without looking at them, so the tests can also serve streams that are
// cut, damaged or empty.
std::string gzipAnswer(const std::string& packed) {
    return httpAnswer(200, {"Content-Encoding: gzip"}, packed);
}

TEST(CurlTransport, KeepsOneConnectionAndSendsExactlyTheRequestHeaders) {
    LoopbackServer server(
        {{httpAnswer(200, {}, "one")}, {httpAnswer(201, {}, "two")}, {httpAnswer(200, {}, "")}},
        makeLoopbackContext());
    CurlTransport transport(anyCertificate());

    auto first = get(server.url("/a?x=1"));
    // An empty value needs care: libcurl takes a plain "Name:" line as an order to leave that
    // header out, yet here it has to reach the server as "Tarn-Xsrf-Token:".
    first.headers.add("Tarn-Xsrf-Token", "");
    first.headers.add("Origin", "https://gw");
    auto a = transport.roundTrip(first);
    ASSERT_TRUE(a) << a.error().message;
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(a->body, "one");

    Request post = get(server.url("/web/api/user-login"));
    post.method = "POST";
    post.body = "{\"a\":1}";
    post.headers.add("Content-Type", "application/json");
    // The caller's length must not go out. The body {"a":1} has 7 bytes, and the request is
    // expected to carry a single Content-Length of 7.
    post.headers.add("Content-Length", "999");
    auto b = transport.roundTrip(post);
    ASSERT_TRUE(b) << b.error().message;
    EXPECT_EQ(b->status, 201);

    // A POST without a body still has to announce Content-Length: 0, so that the server does not
    // wait for one.
    Request empty = get(server.url("/c"));
    empty.method = "POST";
    ASSERT_TRUE(transport.roundTrip(empty));

    EXPECT_EQ(server.connections(), 1);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port());
    // The whole request is compared, so a header libcurl adds by itself, such as its default
    // Accept, would fail the test, as would a change in the order of headers.
    EXPECT_EQ(requests[0], "GET /a?x=1 HTTP/1.1\r\n" + host +
                               "\r\nAccept-Encoding: gzip\r\nTarn-Xsrf-Token:\r\n"
                               "Origin: https://gw\r\n\r\n");
    EXPECT_EQ(requests[1], "POST /web/api/user-login HTTP/1.1\r\n" + host +
                               "\r\nAccept-Encoding: gzip\r\nContent-Type: application/json\r\n"
                               "Content-Length: 7\r\n\r\n{\"a\":1}");
    EXPECT_EQ(requests[2], "POST /c HTTP/1.1\r\n" + host +
                               "\r\nAccept-Encoding: gzip\r\nContent-Length: 0\r\n\r\n");
}

TEST(CurlTransport, IgnoresProxySettingsOfTheEnvironment) {
    LoopbackServer server({{httpAnswer(200, {}, "direct")}}, makeLoopbackContext());
    // Set before the transport is made, so the variables are there both when it is constructed and
    // when it sends. A transport that obeyed them would turn to port 9 and not get the answer
    // "direct".
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
        setenv(name, "http://127.0.0.1:9", 1);
    }
    CurlTransport transport(anyCertificate());
    auto answer = transport.roundTrip(get(server.url("/")));
    // Cleared before the first assertion: a failing ASSERT leaves the test at once, and the
    // variables would stay set for the tests that run after it in this process.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) unsetenv(name);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, "direct");
}

TEST(CurlTransport, ReadsTheAnswerAsSent) {
    const std::string text(100000, 'x');
    // A gzip stream may consist of several members in a row. A reader that stopped after the first
    // would return only "first ".
    const std::string members = gzipOf("first ") + gzipOf("second");
    struct Case {
        std::string name;
        std::string raw;
        int status;
        std::string body;
        // Gives the full list of values expected for a name, in order; an empty list means the
        // header must be absent. Content-Encoding, for instance, is gone once gzip has been
        // unpacked but stays for "br", which is passed through. Headers of a 100 answer and
        // chunked trailers must not appear among the answer's headers either.
        std::vector<std::pair<std::string, std::vector<std::string>>> headers;
    };
    const Case cases[] = {
        {"gzip unpacked", gzipAnswer(gzipOf(text)), 200, text, {{"Content-Encoding", {}}}},
        {"gzip members back to back", gzipAnswer(members), 200, "first second", {}},
        {"empty gzip body", gzipAnswer(""), 200, "", {}},
        {"other encodings left alone",
         httpAnswer(200, {"Content-Encoding: br"}, "raw"),
         200,
         "raw",
         {{"Content-Encoding", {"br"}}}},
        {"repeated headers in order",
         httpAnswer(401,
                    {"Set-Cookie: a=1", "WWW-Authenticate: Negotiate", "set-cookie: b=2",
                     "WWW-Authenticate: NTLM", "Set-Cookie: c=3"},
                    "no"),
         401,
         "no",
         {{"Set-Cookie", {"a=1", "b=2", "c=3"}}, {"WWW-Authenticate", {"Negotiate", "NTLM"}}}},
        {"folded header line",
         "HTTP/1.1 200 OK\r\nX-Long: one\r\n  two\r\nContent-Length: 0\r\n\r\n",
         200,
         "",
         {{"X-Long", {"one two"}}}},
        {"informational answer first",
         "HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n" + httpAnswer(200, {"X-Late: 2"}, "ok"),
         200,
         "ok",
         {{"X-Early", {}}, {"X-Late", {"2"}}}},
        {"chunked with trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\nX-Trailer: "
         "t\r\n\r\n",
         200,
         "abc",
         {{"X-Trailer", {}}}},
    };
    for (const auto& c : cases) {
        // Every case gets a new server and transport, so that a connection left in an odd state by
        // one raw answer cannot affect the next.
        LoopbackServer server({{c.raw}}, makeLoopbackContext());
        CurlTransport transport(anyCertificate());
        auto answer = transport.roundTrip(get(server.url("/")));
        ASSERT_TRUE(answer) << c.name << ": " << answer.error().message;
        EXPECT_EQ(answer->status, c.status) << c.name;
        EXPECT_EQ(answer->body, c.body) << c.name;
        for (const auto& [name, values] : c.headers) {
            EXPECT_EQ(answer->headers.values(name), values) << c.name << ": " << name;
        }
    }
}

// Bytes that do not compress, so that any change to the packed form changes the content.
std::string noise(size_t size) {
    std::string out(size, '\0');
    // The fixed start value yields the same bytes on every run, so a failure can be repeated.
    uint32_t state = 12345;
    for (char& c : out) {
        // Relies on unsigned arithmetic wrapping modulo 2^32, which is well defined.
        state = state * 1103515245 + 12345;
        // Takes the top byte because the low bits of such a generator repeat after short periods
        // and would compress.
        c = static_cast<char>(state >> 24);
    }
    return out;
}

TEST(CurlTransport, RefusesBrokenAndOversizedAnswers) {
    const std::string packed = gzipOf(noise(100000));
    std::string corrupt = packed;
    // Damages two neighbouring bytes in the middle, leaving the gzip header and trailer whole.
    // Unpacking starts normally and the fault shows up in the data.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    // 8 MiB of zeros pack down to a few kilobytes, far below the 1 MiB bound set next. Only a
    // count of the unpacked bytes can stop this answer.
    const std::string bomb = gzipOf(std::string(8u << 20, '\0'));
    TransportLimits small;
    small.maxBodyBytes = 1u << 20;
    small.maxHeaderBytes = 4096;
    struct Case {
        std::string name;
        Reply reply;
        // Only the beginning is compared, as the text after "gzip: " is the detail of the
        // particular unpacking error.
        std::string error;  // the beginning of the message
    };
    // The numbers follow from the replies. The gzip trailer is 8 bytes, so cutting those off
    // leaves all the data but no proper end. The oversized body is one byte past 1 MiB. With 100
    // bytes announced and 10 sent, 90 remain. The chunk size "10" is hexadecimal, so 16 bytes are
    // due and 3 arrive. The 1 MiB cookie line breaks the 4096-byte bound too, yet the error must
    // name libcurl's limit of 102400 bytes for a single line.
    const Case cases[] = {
        {"gzip cut short",
         {gzipAnswer(packed.substr(0, packed.size() / 2))},
         "ответ сервера оборван: поток gzip не завершён"},
        {"gzip without its trailer",
         {gzipAnswer(packed.substr(0, packed.size() - 8))},
         "ответ сервера оборван: поток gzip не завершён"},
        {"corrupt gzip",
         {gzipAnswer(corrupt)},
         "ответ сервера повреждён: ошибка распаковки gzip: "},
        {"garbage after gzip",
         {gzipAnswer(packed + "garbage!")},
         "ответ сервера повреждён: ошибка распаковки gzip: "},
        {"gzip bomb", {gzipAnswer(bomb)}, "распакованный ответ сервера больше 1 МиБ"},
        {"body over the bound",
         {httpAnswer(200, {}, std::string((1u << 20) + 1, 'b'))},
         "ответ сервера больше 1 МиБ"},
        {"headers over the bound",
         {httpAnswer(200, {"X-Big: " + std::string(5000, 'h')}, "")},
         "заголовки ответа сервера больше 4096 байт"},
        {"header line over libcurl's own bound",
         {httpAnswer(200, {"Set-Cookie: huge=" + std::string(1u << 20, 'c')}, "")},
         "строка заголовка ответа сервера длиннее 102400 байт"},
        {"closed mid-answer",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", true},
         "transfer closed with 90 bytes remaining to read"},
        {"closed mid-chunk",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", true},
         "transfer closed with outstanding read data remaining"},
        {"closed without an answer", {"", true}, "Empty reply from server"},
    };
    for (const auto& c : cases) {
        LoopbackServer server({c.reply}, makeLoopbackContext());
        // Uses the small limits throughout, so the cut and damaged streams, about 100000 bytes at
        // most, stay within the body bound and fail for their own reason.
        CurlTransport transport(anyCertificate(), small);
        auto answer = transport.roundTrip(get(server.url("/")));
        ASSERT_FALSE(answer) << c.name;
        EXPECT_TRUE(answer.error().message.starts_with(c.error))
            << c.name << ": " << answer.error().message;
    }
}

// A body made as it is sent goes out as the same bytes as the body held whole, its length
// announced first; one larger than libcurl's upload buffer is read in pieces, and a stream that
// was read before is sent from its start.
TEST(CurlTransport, SendsABodyStreamAsItsWholeText) {
    // The first and last characters differ from the filling, so a text that lost its start or end,
    // or was sent from a wrong offset, does not compare equal.
    std::string large(300000, 'r');
    large.front() = '{';
    large.back() = '}';
    for (const std::string& text : {std::string("{\"id\":1}"), std::string(), large}) {
        LoopbackServer server({{httpAnswer(200, {}, "")}, {httpAnswer(200, {}, "")}},
                              makeLoopbackContext());
        CurlTransport transport(anyCertificate());
        Request whole = get(server.url("/web/api/edit-rule"));
        whole.method = "POST";
        whole.body = text;
        // Copied before the body is turned into a stream, so both requests have the same address,
        // method and headers and may differ only in how the body is supplied.
        Request streamed = whole;
        tarn::test::streamBody(streamed);
        // Up to five bytes are taken from the stream before sending. A transport that simply read
        // on would leave them out of the second request.
        char first[5];
        (void)streamed.bodyStream->read(first);
        ASSERT_TRUE(transport.roundTrip(whole));
        ASSERT_TRUE(transport.roundTrip(streamed));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].size(), requests[0].size()) << text.size();
        // Compared as a plain bool: EXPECT_EQ would print both requests on a mismatch, some 300000
        // bytes each.
        EXPECT_TRUE(requests[1] == requests[0]) << text.size();
        EXPECT_NE(requests[1].find("\r\nContent-Length: " + std::to_string(text.size()) + "\r\n"),
                  std::string::npos);
    }
}

// A large body fills one buffer of its announced length: chunk by chunk it would be regrown
// past it.
TEST(CurlTransport, ReceivesABodyIntoOneBufferOfItsAnnouncedLength) {
    const std::string text(100000, 'x');
    LoopbackServer server({{httpAnswer(200, {}, text)}}, makeLoopbackContext());
    CurlTransport transport(anyCertificate());
    auto answer = transport.roundTrip(get(server.url("/")));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, text);
    // The equality is exact, so it also relies on the standard library reserving just the size
    // asked for, and on the body being handed over without a copy or regrowth that changes its
    // capacity.
    EXPECT_EQ(answer->body.capacity(), text.size());
}

// The announced length sizes the buffer and nothing else: the body is what libcurl reads, and a
// length past the body bound reserves nothing (a petabyte reserved would end the run).
TEST(CurlTransport, AWrongContentLengthOnlyBendsWhatIsRead) {
    struct Case {
        std::string name;
        Reply reply;
        std::string body;   // when the answer is read
        std::string error;  // else the beginning of the message
    };
    // With 5 bytes announced, reading ends at "01234". Beside chunked encoding the length 3 is
    // ignored, as HTTP requires, and the chunk of size "a", which is 10, arrives whole. In the
    // last case 10 of 1000000000000000 bytes arrive before the connection closes, leaving
    // 999999999999990; the error is about the early end, not about the size.
    const Case cases[] = {
        {"shorter than the body",
         {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n0123456789"},
         "01234",
         ""},
        {"beside a longer chunked body",
         {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
          "a\r\n0123456789\r\n0\r\n\r\n"},
         "0123456789",
         ""},
        {"far past the bound",
         {"HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000\r\n\r\n0123456789", true},
         "",
         "transfer closed with 999999999999990 bytes remaining to read"},
    };
    for (const auto& c : cases) {
        LoopbackServer server({c.reply}, makeLoopbackContext());
        CurlTransport transport(anyCertificate());
        auto answer = transport.roundTrip(get(server.url("/")));
        // An empty error marks a case that must succeed. The branches are separate because body
        // and error exist only in their own outcome.
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error().message;
            EXPECT_EQ(answer->body, c.body) << c.name;
        } else {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_TRUE(answer.error().message.starts_with(c.error))
                << c.name << ": " << answer.error().message;
        }
    }
}

TEST(CurlTransport, AbandonsATransferThatMakesNoProgress) {
    TransportLimits limits;
    limits.stallTimeout = std::chrono::seconds(1);
    // The answer would come only long after the limit; the delay guards against a hang and ends
    // with the server, so the test lasts as long as the transport waits.
    LoopbackServer server({{httpAnswer(200, {}, "late"), false, std::chrono::minutes(10)}},
                          makeLoopbackContext());
    CurlTransport transport(anyCertificate(), limits);
    auto answer = transport.roundTrip(get(server.url("/")));
    ASSERT_FALSE(answer);
    // The "1 с" in the text is the stallTimeout set above, so the two have to be changed together.
    EXPECT_EQ(answer.error().message, "сервер не передал ни одного байта за 1 с, запрос прерван");
    // The request went out whole: the stall was the answer's.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CurlTransport, RefusesRequestsThatCannotGoOnTheWire) {
    LoopbackServer server({{httpAnswer(200, {}, "")}}, makeLoopbackContext());
    // Listens without TLS, so the plain http case has a real server to reach and its connection
    // count means something.
    LoopbackServer plain({{httpAnswer(200, {}, "")}});
    CurlTransport transport(anyCertificate());
    struct Case {
        std::string name, error;
        Request request;
    };
    // Each request is spoiled after it has been added. Apart from the last two cases it starts as
    // a valid GET to the running server, so the one defect is all there is to refuse.
    std::vector<Case> cases;
    cases.push_back({"line break in a value", "недопустимое значение заголовка \"X-Evil\"",
                     get(server.url("/"))});
    // Sent as it is, the CR LF would end this header and make "Injected: 1" a header of its own.
    cases.back().request.headers.add("X-Evil", "a\r\nInjected: 1");
    cases.push_back(
        {"blank in a name", "недопустимое имя заголовка \"Bad Name\"", get(server.url("/"))});
    cases.back().request.headers.add("Bad Name", "v");
    cases.push_back(
        {"method with a blank", "недопустимый метод запроса \"GET /x\"", get(server.url("/"))});
    cases.back().request.method = "GET /x";
    cases.push_back({"other scheme",
                     "parse \"ftp://127.0.0.1/\": unsupported protocol scheme \"ftp\"",
                     get("ftp://127.0.0.1/")});
    cases.push_back({"plain http", "plain http refused: only https is used", get(plain.url("/"))});
    for (const auto& c : cases) {
        auto answer = transport.roundTrip(c.request);
        ASSERT_FALSE(answer) << c.name;
        EXPECT_EQ(answer.error().message, c.error) << c.name;
    }
    // Counts connections, not requests: the refusal has to come before the transport even
    // connects, on the TLS server and the plain one alike.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(plain.connections(), 0);
}

// An option that libcurl refuses stops the exchange before anything is sent, named in the
// error that the client reports for the request.
// Plain http goes to a loopback address written as such, and only from a transport made for
// it; the gateway's transport keeps refusing it (the case above).
TEST(CurlTransport, TakesPlainHttpToALoopbackLiteralOnlyWhenMadeForIt) {
    LoopbackServer plain({{httpAnswer(200, {}, "local")}, {httpAnswer(200, {}, "local")}});
    auto transport = CurlTransport::allowingLoopbackHttp(anyCertificate());
    auto answer = transport->roundTrip(get(plain.url("/v1/decisions")));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, "local");
    const std::pair<std::string, std::string> refused[] = {
        {plain.url("/", "localhost"), "plain http refused: only to a loopback address"},
        {"http://192.0.2.1:8080/", "plain http refused: only to a loopback address"},
        {"http://[::ffff:127.0.0.1]:8080/", "plain http refused: only to a loopback address"},
    };
    for (const auto& [url, error] : refused) {
        auto sent = transport->roundTrip(get(url));
        ASSERT_FALSE(sent) << url;
        EXPECT_EQ(sent.error().message, error) << url;
    }
    // Only the first request arrived. The server holds a second answer, so a "localhost" request
    // let through by mistake would be answered and counted here.
    EXPECT_EQ(plain.requests().size(), 1u);
}

TEST(CurlTransport, RefusedOptionIsNamedAndNothingIsSent) {
    LoopbackServer server({{httpAnswer(200, {}, "")}}, makeLoopbackContext());
    TransportLimits limits;
    // libcurl accepts no negative time-out, which makes this a simple way to have an option
    // refused when the request is sent; constructing the transport still succeeds.
    limits.connectTimeout = std::chrono::seconds(-1);
    CurlTransport transport(anyCertificate(), limits);
    CookieJar jar;
    Client client(transport, jar);
    const std::string url = server.url("/web/api/get-auth-info");
    auto answer = client.send(get(url));
    ASSERT_FALSE(answer);
    // The client puts the method and address in front, and the transport's text follows unchanged,
    // with the reason again taken from the linked libcurl.
    EXPECT_EQ(answer.error().message, "Get \"" + url +
                                          "\": curl_easy_setopt(CURLOPT_CONNECTTIMEOUT): " +
                                          curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT));
    EXPECT_EQ(server.connections(), 0);
}

TEST(CurlTransport, UnreachableHostFailsThroughTheClientWithItsAddress) {
    RefusingPort refusing;
    CurlTransport transport(anyCertificate());
    CookieJar jar;
    Client client(transport, jar);
    const std::string url =
        "https://127.0.0.1:" + std::to_string(refusing.port()) + "/web/api/get-auth-info";
    auto answer = client.send(get(url));
    ASSERT_FALSE(answer);
    const std::string prefix = "Get \"" + url + "\": ";
    EXPECT_TRUE(answer.error().message.starts_with(prefix)) << answer.error().message;
    // Asks only that some reason follows the prefix, since its wording belongs to libcurl and may
    // differ between versions.
    EXPECT_GT(answer.error().message.size(), prefix.size());
}

TEST(CurlTransport, ClientFollowsRedirectsOverOneConnection) {
    // Location is relative, so /b resolves to the same host and port, and the second request can
    // use the connection already open.
    LoopbackServer server(
        {{httpAnswer(302, {"Location: /b", "Set-Cookie: s=1"}, "")}, {httpAnswer(200, {}, "end")}},
        makeLoopbackContext());
    CurlTransport transport(anyCertificate());
    CookieJar jar;
    Client client(transport, jar);
    auto answer = client.send(get(server.url("/a")));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(answer->body, "end");
    EXPECT_EQ(server.connections(), 1);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].find("GET /b HTTP/1.1\r\n"), std::string::npos);
    // The cookie arrived with the 302 answer itself, so the client has to store it in the jar
    // before it builds the request for /b.
    EXPECT_NE(requests[1].find("\r\nCookie: s=1\r\n"), std::string::npos);
}

}  // namespace
