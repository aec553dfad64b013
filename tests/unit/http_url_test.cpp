// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "http/url.h"

namespace {

using tarn::http::parseURL;
using tarn::http::resolveReference;

// Checks parseURL and resolveReference through tables of input and expected result. Accepted
// addresses are compared part by part and again as rebuilt text, while refused ones are compared
// by their full error message. The resolving tests join references to a base address and expect
// either an absolute address or the same kind of message as parseURL gives.
TEST(ParseURL, AcceptsAbsoluteHttpAddresses) {
    struct Case {
        std::string in, scheme, host, port, path, query, hostPort, text;
    };
    // The scheme is lowered but the host keeps its case. Spaces and non-ASCII bytes are
    // percent-encoded, while an existing escape stays as written, so "/a b/%41" becomes
    // "/a%20b/%41". The fragment is cut off first, so the "?" in "#frag?x" starts no query. An
    // empty path becomes "/", an empty port vanishes along with its colon, and dot segments are
    // kept.
    const Case cases[] = {
        {"https://gw.example.com", "https", "gw.example.com", "", "/", "", "gw.example.com",
         "https://gw.example.com/"},
        {"HTTPS://Gw.Example.com:8443/web/api/get-auth-info?session_autorenew=false", "https",
         "Gw.Example.com", "8443", "/web/api/get-auth-info", "session_autorenew=false",
         "Gw.Example.com:8443",
         "https://Gw.Example.com:8443/web/api/get-auth-info?session_autorenew=false"},
        {"https://[::1]:8443/x", "https", "::1", "8443", "/x", "", "[::1]:8443",
         "https://[::1]:8443/x"},
        {"http://[fe80::1]", "http", "fe80::1", "", "/", "", "[fe80::1]", "http://[fe80::1]/"},
        {"http://10.0.0.1/a b/%41", "http", "10.0.0.1", "", "/a%20b/%41", "", "10.0.0.1",
         "http://10.0.0.1/a%20b/%41"},
        {"https://h/p?q=a b&r=\xc3\xa9", "https", "h", "", "/p", "q=a%20b&r=%C3%A9", "h",
         "https://h/p?q=a%20b&r=%C3%A9"},
        {"https://h/p#frag?x", "https", "h", "", "/p", "", "h", "https://h/p"},
        {"https://h?x=1", "https", "h", "", "/", "x=1", "h", "https://h/?x=1"},
        {"https://h:/x", "https", "h", "", "/x", "", "h", "https://h/x"},
        {"https://my_host-1.example/./a/../b", "https", "my_host-1.example", "", "/./a/../b", "",
         "my_host-1.example", "https://my_host-1.example/./a/../b"},
    };
    for (const auto& c : cases) {
        auto url = parseURL(c.in);
        // The error text is printed before the test stops, because reading the parts below needs a
        // parsed address.
        ASSERT_TRUE(url) << c.in << ": " << url.error().message;
        EXPECT_EQ(url->scheme, c.scheme) << c.in;
        EXPECT_EQ(url->host, c.host) << c.in;
        EXPECT_EQ(url->port, c.port) << c.in;
        EXPECT_EQ(url->path, c.path) << c.in;
        EXPECT_EQ(url->query, c.query) << c.in;
        // `host` is bare, while hostPort() puts the brackets back around an IPv6 address: "::1"
        // with port 8443 gives "[::1]:8443".
        EXPECT_EQ(url->hostPort(), c.hostPort) << c.in;
        EXPECT_EQ(url->text(), c.text) << c.in;
    }
}

TEST(ParseURL, RefusesEverythingElseWithTheAddressInTheMessage) {
    struct Case {
        std::string in, message;
    };
    // Each message quotes the input. Control characters are quoted in escaped form, so a CR LF in
    // an address cannot break the message into lines, while the non-ASCII host appears with its
    // bytes unchanged. Port 0 is refused just like one above the range.
    const Case cases[] = {
        {"https://bad host", "parse \"https://bad host\": invalid character \" \" in host name"},
        {"https://h\xc3\xa9st/",
         "parse \"https://h\xc3\xa9st/\": invalid character \"\xc3\xa9\" in host name"},
        {"ftp://h/", "parse \"ftp://h/\": unsupported protocol scheme \"ftp\""},
        {"gw.example.com/x", "parse \"gw.example.com/x\": missing protocol scheme"},
        {"/relative", "parse \"/relative\": missing protocol scheme"},
        {"", "parse \"\": missing protocol scheme"},
        {"https://", "parse \"https://\": missing host"},
        {"https:/x", "parse \"https:/x\": missing host"},
        {"https://:443/", "parse \"https://:443/\": missing host"},
        {"https://user:pw@h/",
         "parse \"https://user:pw@h/\": user information in the address is not accepted"},
        {"https://h:99999/", "parse \"https://h:99999/\": invalid port \":99999\" after host"},
        {"https://h:0/", "parse \"https://h:0/\": invalid port \":0\" after host"},
        {"https://h:8a/", "parse \"https://h:8a/\": invalid port \":8a\" after host"},
        {"https://[::1/", "parse \"https://[::1/\": missing ']' in host"},
        {"https://[::1]x/", "parse \"https://[::1]x/\": invalid port \"x\" after host"},
        {"https://[zz::1]/", "parse \"https://[zz::1]/\": invalid IPv6 address \"zz::1\""},
        {"https://h/%zz", "parse \"https://h/%zz\": invalid URL escape \"%zz\""},
        {"https://h/a%4", "parse \"https://h/a%4\": invalid URL escape \"%4\""},
        {"https://h/\r\nX: y", "parse \"https://h/\\r\\nX: y\": invalid control character in URL"},
    };
    for (const auto& c : cases) {
        auto url = parseURL(c.in);
        ASSERT_FALSE(url) << c.in;
        // No case label is needed here, since the expected message already contains the address.
        EXPECT_EQ(url.error().message, c.message);
    }
}

TEST(ResolveReference, FollowsTheRulesForEveryKindOfReference) {
    // The base has a port, a path two directories deep and a query, so a result shows which of
    // these a reference kept and which it replaced.
    const std::string base = "https://gw.example.com:8443/web/api/get-rule?id=5";
    struct Case {
        std::string reference, out;
    };
    // A relative path replaces what follows the last slash of the base path: "../x" is joined to
    // "/web/api/" and gives "/web/x". Surplus ".." steps stop at the root. A reference of only a
    // query keeps the path, and an empty one or a bare fragment keeps the query as well. Unlike in
    // parseURL, dot segments are removed, even from an absolute reference: "/a/../b" gives "/b".
    const Case cases[] = {
        {"https://other.example.com/x", "https://other.example.com/x"},
        {"HTTP://h2/a/../b?c", "http://h2/b?c"},
        {"//other.example.com/y", "https://other.example.com/y"},
        {"/login?next=1", "https://gw.example.com:8443/login?next=1"},
        {"session", "https://gw.example.com:8443/web/api/session"},
        {"../x", "https://gw.example.com:8443/web/x"},
        {"./a/./b/../c", "https://gw.example.com:8443/web/api/a/c"},
        {"../../../../x", "https://gw.example.com:8443/x"},
        {"?id=6", "https://gw.example.com:8443/web/api/get-rule?id=6"},
        {"", "https://gw.example.com:8443/web/api/get-rule?id=5"},
        {"#top", "https://gw.example.com:8443/web/api/get-rule?id=5"},
        {"/new place/", "https://gw.example.com:8443/new%20place/"},
        {".", "https://gw.example.com:8443/web/api/"},
    };
    for (const auto& c : cases) {
        auto out = resolveReference(base, c.reference);
        ASSERT_TRUE(out) << c.reference << ": " << out.error().message;
        EXPECT_EQ(*out, c.out) << c.reference;
    }
}

TEST(ResolveReference, RefusesTargetsThatAreNoHttpAddress) {
    struct Case {
        std::string reference, message;
    };
    // The message quotes the address after joining, so "//bad host/" is reported with the scheme
    // of the base in front. "https:/nohost" has a scheme of its own and therefore does not borrow
    // the host of the base.
    const Case cases[] = {
        {"ftp://x/", "parse \"ftp://x/\": unsupported protocol scheme \"ftp\""},
        {"https:/nohost", "parse \"https:/nohost\": missing host"},
        {"//bad host/", "parse \"https://bad host/\": invalid character \" \" in host name"},
        {"/a\nb", "parse \"/a\\nb\": invalid control character in URL"},
    };
    for (const auto& c : cases) {
        auto out = resolveReference("https://gw.example.com/", c.reference);
        ASSERT_FALSE(out) << c.reference;
        EXPECT_EQ(out.error().message, c.message);
    }
    // A base that does not parse fails the call even though the reference itself is fine.
    EXPECT_FALSE(resolveReference("not a base", "/x"));
}

}  // namespace
