// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "http/cookie_date.h"
#include "http/set_cookie.h"

namespace {

using tarn::http::parseCookieDate;
using tarn::http::parseSetCookie;
using tarn::http::SetCookie;

// Table-driven checks for parseCookieDate and parseSetCookie. The date table pairs a text with its
// Unix seconds, or with nullopt where the text must be refused. The header table goes through
// expectCookie, which first compares whether a cookie came back at all and then compares it field
// by field, so an attribute that must be ignored shows up as a field left at its default.
TEST(CookieDate, ReadsTheFormatsServersSend) {
    struct Case {
        std::string in;
        std::optional<int64_t> out;
    };
    // Two-digit years split at 70: "70" reads as 1970 and gives 13774694, while "69" reads as 2069
    // and gives 3137998694. The year 1601 is the earliest accepted, so results can be negative,
    // and a day is checked against its month and leap year.
    const Case cases[] = {
        {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
        {"Wednesday, 09-Jun-21 10:18:14 GMT", 1623233894},
        {"Wed Jun  9 10:18:14 2021", 1623233894},
        {"09 JUNE 2021 10:18:14", 1623233894},
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"1 Jan 1601 00:00:00", -11644473600},
        {"29 Feb 2024 00:00:00", 1709164800},
        {"09 Jun 70 10:18:14", 13774694},
        {"09 Jun 69 10:18:14", 3137998694},
        {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
        {"31 Dec 1600 23:59:59", std::nullopt},
        {"30 Feb 2021 00:00:00", std::nullopt},
        {"29 Feb 2023 00:00:00", std::nullopt},
        {"09 Jun 2021 24:00:00", std::nullopt},
        {"09 Jun 2021 10:60:00", std::nullopt},
        {"32 Jun 2021 10:00:00", std::nullopt},
        {"09 Jun 2021", std::nullopt},
        {"09 Foo 2021 10:18:14", std::nullopt},
        {"09 Jun 20211 10:18:14", std::nullopt},
        {"009 Jun 2021 10:18:14", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCookieDate(c.in), c.out) << c.in;
}

// The default on each member lets a row name only the fields it cares about; an optional left
// unset demands that the parser left that attribute unset too.
struct Expected {
    std::string name = {}, value = {};
    std::optional<int64_t> maxAge = {}, expires = {};
    std::optional<std::string> domain = {}, path = {};
    bool secure = false, httpOnly = false;
};

// An empty `want` means the whole header must be refused, not merely that its attributes are
// dropped.
void expectCookie(const std::string& header, const std::optional<Expected>& want) {
    auto got = parseSetCookie(header);
    // A mismatch here returns from this helper before `got` is dereferenced; the caller's loop
    // still goes on to the next header.
    ASSERT_EQ(got.has_value(), want.has_value()) << header;
    if (!want) return;
    EXPECT_EQ(got->name, want->name) << header;
    EXPECT_EQ(got->value, want->value) << header;
    EXPECT_EQ(got->maxAge, want->maxAge) << header;
    EXPECT_EQ(got->expires, want->expires) << header;
    EXPECT_EQ(got->domain, want->domain) << header;
    EXPECT_EQ(got->path, want->path) << header;
    EXPECT_EQ(got->secure, want->secure) << header;
    EXPECT_EQ(got->httpOnly, want->httpOnly) << header;
}

TEST(SetCookie, ReadsNameValueAndAttributes) {
    // The size rows sit on both sides of each limit. Name plus value may take 4096 bytes, so "n"
    // with 4095 is kept and with 4096 the cookie is refused. A path may take 1024, and one byte
    // more loses only the path. A later bad Path clears an earlier good one, whereas a bad Max-Age
    // or an empty Domain leaves the earlier value. The row with a NUL passes its length
    // explicitly, since otherwise the text would end at "a=b" and be valid.
    const std::pair<std::string, std::optional<Expected>> cases[] = {
        {"a=b", Expected{.name = "a", .value = "b"}},
        {" a = b c ;Path=/x ; Secure;HTTPONLY",
         Expected{.name = "a", .value = "b c", .path = "/x", .secure = true, .httpOnly = true}},
        {"a=", Expected{.name = "a", .value = ""}},
        {"a=b=c", Expected{.name = "a", .value = "b=c"}},
        {"a=\"q r\"", Expected{.name = "a", .value = "\"q r\""}},
        {"a=b\tc", Expected{.name = "a", .value = "b\tc"}},
        {"a=b; Domain=.Example.COM", Expected{.name = "a", .value = "b", .domain = "example.com"}},
        {"a=b; Domain=x.com; Domain=", Expected{.name = "a", .value = "b", .domain = "x.com"}},
        {"a=b; Path=relative", Expected{.name = "a", .value = "b"}},
        {"a=b; Path=/p; Path=bad", Expected{.name = "a", .value = "b"}},
        {"a=b; Path", Expected{.name = "a", .value = "b"}},
        {"a=b; Max-Age=60", Expected{.name = "a", .value = "b", .maxAge = 60}},
        {"a=b; max-age=-5", Expected{.name = "a", .value = "b", .maxAge = -5}},
        {"a=b; Max-Age=60; Max-Age=1x; Max-Age=+5; Max-Age=",
         Expected{.name = "a", .value = "b", .maxAge = 60}},
        {"a=b; Max-Age=99999999999999999999999",
         Expected{.name = "a", .value = "b", .maxAge = std::numeric_limits<int64_t>::max()}},
        {"a=b; Expires=Wed, 09 Jun 2021 10:18:14 GMT",
         Expected{.name = "a", .value = "b", .expires = 1623233894}},
        {"a=b; Expires=soon", Expected{.name = "a", .value = "b"}},
        {"a=b; Unknown=1; ;;", Expected{.name = "a", .value = "b"}},
        {"a=b; Path=/" + std::string(1024, 'p'), Expected{.name = "a", .value = "b"}},
        {"a=b; Path=/" + std::string(1023, 'p'),
         Expected{.name = "a", .value = "b", .path = "/" + std::string(1023, 'p')}},
        {"n=" + std::string(4095, 'v'), Expected{.name = "n", .value = std::string(4095, 'v')}},
        {"n=" + std::string(4096, 'v'), std::nullopt},
        {"=b", std::nullopt},
        {" =b", std::nullopt},
        {"ab", std::nullopt},
        {"ab; a=b", std::nullopt},
        {"", std::nullopt},
        {"a=b\x01", std::nullopt},
        {"a\x7f=b", std::nullopt},
        {std::string("a=b\0c", 5), std::nullopt},
    };
    for (const auto& [header, want] : cases) expectCookie(header, want);
}

}  // namespace
