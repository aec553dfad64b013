// SPDX-License-Identifier: Apache-2.0
// The shapes a feed line must have: a mailbox for an e-mail address, with the reason for each
// refusal; IP lines as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tool/feed_address.h"

namespace {

using tarn::rule::AddressKind;

// One table row: the text of a feed line and the exact message expected for it.
struct Shape {
    std::string text;
    std::string problem;  // empty: an e-mail address
};

// The longest local part accepted; one more byte makes the refused case under "Lengths". It and
// the label below must stay above the table, which is built from them in order of definition.
const std::string k64(64, 'l');
const std::string k63(63, 'd');

// A domain of `bytes` bytes made of labels of at most 63.
std::string domainOf(size_t bytes) {
    // For 252 the labels are 63, 63, 63 and 60 bytes, with three dots between them. The lower
    // bound of 1 keeps the last label from being empty: for 256 the text is exactly 256 bytes
    // after the fourth dot, one more byte follows, and the result has 257.
    std::string domain;
    while (domain.size() < bytes) {
        if (!domain.empty()) domain += '.';
        domain += std::string(std::clamp<size_t>(bytes - domain.size(), 1, 63), 'd');
    }
    return domain;
}

const std::vector<Shape> kShapes = {
    // Accepted: dot-atoms, quoted local parts, labels, UTF-8, address literals.
    {"bad0@phish0.example", ""},
    {"BAD0@PHISH0.EXAMPLE", ""},
    {"first.last+tag@sub-domain.example.com", ""},
    {"!#$%&'*+-/=?^_`{|}~@x.example", ""},
    {"\"quoted@inside\"@x.example", ""},
    {"\"a\\\"b\\\\c\"@x.example", ""},
    {"\".dots..ok.\"@x.example", ""},
    {"\"текст\"@x.example", ""},
    {"почта@пример.рф", ""},
    {"user@xn--e1afmkfd.xn--p1ai", ""},
    {"a@1.2.3.4", ""},
    {"a@[192.0.2.1]", ""},
    {"a@[IPv6:2001:db8::1]", ""},
    {"a@[ipv6:2001:DB8::1]", ""},
    {"a@b", ""},
    {k64 + "@x.example", ""},
    {"a@" + k63 + ".example", ""},
    {"l@" + domainOf(252), ""},
    // The examples of real feeds.
    {"@", "нет локальной части"},
    {"@x.example", "нет локальной части"},
    {"a@", "нет домена"},
    {"mailto:a@b.example", "схема mailto: перед адресом"},
    {"MAILTO:a@b.example", "схема mailto: перед адресом"},
    {"<x@y.example>", "угловые скобки в адресе"},
    {"Name<x@y.example>", "угловые скобки в адресе"},
    {"x@y.example;", "недопустимый символ ';' в домене"},
    {"x@y.example,z@y.example", "недопустимый символ ',' в домене"},
    // Local parts.
    {".a@x.example", "точка в начале локальной части"},
    {"a.@x.example", "точка в конце локальной части"},
    {"a..b@x.example", "две точки подряд в локальной части"},
    {"a(b)@x.example", "недопустимый символ '(' в локальной части"},
    {"a\"b@x.example", "недопустимый символ '\"' в локальной части"},
    {"a\\b@x.example", "недопустимый символ '\\' в локальной части"},
    {"\"\"@x.example", "пустая локальная часть в кавычках"},
    {"\"open@x.example", "незакрытая кавычка в локальной части"},
    {"\"a\\@", "незакрытая кавычка в локальной части"},
    {"\"a\\\xd0\xb6\"@x.example", "после \\ в кавычках допустим только печатный символ ASCII"},
    {"\"a\"b@x.example", "после кавычек локальной части нет '@'"},
    {"\"a@b\"", "после кавычек локальной части нет '@'"},
    // Domains.
    {"a@b@c.example", "недопустимый символ '@' в домене"},
    {"a@.x.example", "пустая метка в домене"},
    {"a@x..example", "пустая метка в домене"},
    {"a@x.example.", "пустая метка в домене"},
    {"a@-x.example", "дефис в начале или в конце метки домена"},
    {"a@x-.example", "дефис в начале или в конце метки домена"},
    {"a@x_y.example", "недопустимый символ '_' в домене"},
    {"a@" + k63 + "d.example", "метка домена длиннее 63 байт"},
    {"a@[192.0.2.1", "нет закрывающей скобки адресного литерала"},
    {"a@[2001:db8::1]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    {"a@[IPv6:192.0.2.1]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    {"a@[IPv6:]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    {"a@[192.0.2.256]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    {"a@[x:y]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    {"a@[]", "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]"},
    // Lengths.
    {k64 + "l@x.example", "локальная часть длиннее 64 байт"},
    {"l@" + domainOf(256), "домен длиннее 255 байт"},
    {"ll@" + domainOf(252), "адрес длиннее 254 байт"},
    // Characters, before the shape.
    {"a b@x.example", "пробел внутри адреса"},
    {"a\x01@x.example", "управляющий символ внутри адреса"},
    {"a@x.exam\x7fple", "управляющий символ внутри адреса"},
    {"a@x\xc2\x85.example", "управляющий символ внутри адреса"},
    {"a@\xff.example", "не UTF-8"},
    {"a@x\xe2\x80\x8b.example", "невидимый символ внутри адреса"},
};

TEST(ToolFeedAddress, MailboxShapesAndTheirReasons) {
    for (const auto& shape : kShapes) {
        // The whole line is passed as it stands, with no trimming or unescaping before the call.
        const auto kind = tarn::tool::feedAddressKind(shape.text);
        if (shape.problem.empty()) {
            // ASSERT ends the loop at the first wrong verdict, because the next line reads the
            // value, and the other branch reads the error, which exist only if the verdict was the
            // expected one.
            ASSERT_TRUE(kind) << shape.text << ": " << kind.error().message;
            EXPECT_EQ(*kind, AddressKind::Email) << shape.text;
        } else {
            ASSERT_FALSE(kind) << shape.text;
            // Messages are compared in full, so rewording a reason in the checker means changing
            // its rows here too.
            EXPECT_EQ(kind.error().message, shape.problem) << shape.text;
        }
    }
}

TEST(ToolFeedAddress, IpLinesAreAsBefore) {
    // The result is compared directly with the kind, so a refused line fails the check without its
    // missing value being read. The list covers a plain address, prefixes of both families, an
    // IPv4-mapped address and the shortest IPv6 form.
    for (const char* text : {"10.0.0.1", "10.0.0.0/8", "2001:db8::/32", "::ffff:1.2.3.4", "::"})
        EXPECT_EQ(tarn::tool::feedAddressKind(text), AddressKind::Ip) << text;
    // 33 is one past the longest IPv4 prefix. The address part is good, so the reason names the
    // prefix length and not the general refusal below.
    EXPECT_EQ(tarn::tool::feedAddressKind("10.0.0.0/33").error().message,
              "неверная длина префикса");
    // None of these has an '@', so each gets the general reason, even the two with "mailto:" or
    // angle brackets, which earn their own reasons in the table above when an '@' is present. A
    // leading zero in an octet and an IPv6 zone name are refused as well.
    for (const char* text : {"1.2.3.04", "fe80::1%eth0", "mailto:x", "<1.2.3.4>", "x"})
        EXPECT_EQ(tarn::tool::feedAddressKind(text).error().message,
                  "не адрес e-mail и не IP-адрес")
            << text;
}

}  // namespace
