// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "auth/md4.h"
#include "auth/ntlm_crypto.h"
#include "auth/ntlm_text.h"
#include "hex_bytes.h"

namespace {

using namespace tarn::auth;

// RFC 1320, appendix A.5; the portable digest must match OpenSSL's wherever both run.
TEST(Md4, MatchesTheRfcSuiteThroughOpenSslAndPortably) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "043f8582f241db351ce627e153e7f0e4"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& [input, digest] : suite) {
        EXPECT_EQ(toHex(md4(input).view()), digest) << input;
        EXPECT_EQ(toHex(md4Portable(input).view()), digest) << input;
    }
    // Lengths around the padding boundary, where a 64-bit length no longer fits the block.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
        std::string input(length, 'x');
        EXPECT_EQ(toHex(md4Portable(input).view()), toHex(md4(input).view())) << length;
    }
}

TEST(HmacMd5, MatchesRfc2202) {
    auto mac = hmacMd5("Jefe", "what do ya want for nothing?");
    ASSERT_TRUE(mac);
    EXPECT_EQ(toHex(*mac), "750c783e6ab0b503eaa86e310a5db738");
}

// Expected keys from MS-NLMP 4.2.4.1.1 and from impacket's NTOWFv2 for the other rows.
TEST(NtowfV2, UpperCasesTheUserButNotTheDomain) {
    struct Case {
        std::string password, user, domain, key;
    } cases[] = {
        {"Password", "User", "Domain", "0c868a403bfd7a93a3001ef22ef02e3f"},
        {"Password", "user", "Domain", "0c868a403bfd7a93a3001ef22ef02e3f"},
        {"пароль", "алиса", "CORP", "3f0a5b338469ffd26e47ff65936913d9"},
        {"Password", "alice@corp.example", "", "9d2ea74262e4ca13927ab3e5fb10d1c5"},
    };
    for (const auto& c : cases) {
        auto key = ntowfV2(c.password, c.user, utf16le(c.domain));
        ASSERT_TRUE(key);
        EXPECT_EQ(toHex(key->view()), c.key) << c.user;
    }
}

TEST(NtlmText, Utf16AndUpperCase) {
    EXPECT_EQ(toHex(utf16le("Aя")), "41004f04");
    EXPECT_EQ(toHex(utf16le("\xF0\x9F\x98\x80")), "3dd800de");  // U+1F600 as a surrogate pair
    EXPECT_EQ(toHex(utf16le("a\xFF")), "6100fdff");             // invalid byte: U+FFFD
    EXPECT_EQ(upperCase("alice-Ёж_ß"), "ALICE-ЁЖ_ß");           // one-to-one mapping only
}

}  // namespace
