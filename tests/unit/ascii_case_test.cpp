// SPDX-License-Identifier: Apache-2.0
#include "common/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarn::equalsIgnoreCase;
using tarn::lowerAscii;
using tarn::upperAscii;

// The bytes next to the letters ("@" "[" "`" "{") differ from them in the case bit alone, and
// UTF-8 letters have case too: neither may fold.
TEST(AsciiCase, FoldsTheAsciiLettersAlone) {
    struct Case {
        std::string text, lower, upper;
    };
    // The row with a NUL gives its length, 4, since the string would otherwise end before its
    // first byte. "AZaz09" holds both ends of each alphabet, where a wrong range bound would show.
    const Case cases[] = {
        {"Content-Length", "content-length", "CONTENT-LENGTH"},
        {"AZaz09", "azaz09", "AZAZ09"},
        {"@[`{", "@[`{", "@[`{"},
        {"Ёж ÀÉ", "Ёж ÀÉ", "Ёж ÀÉ"},
        {std::string("\0\x7f\x80\xff", 4), std::string("\0\x7f\x80\xff", 4),
         std::string("\0\x7f\x80\xff", 4)},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowerAscii(c.text), c.lower) << c.text;
        // upperAscii takes one char, so the text to compare is built char by char.
        std::string upper;
        for (char ch : c.text) upper += upperAscii(ch);
        EXPECT_EQ(upper, c.upper) << c.text;
    }
}

TEST(AsciiCase, ComparesIgnoringTheCaseOfAsciiLetters) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    // "@" is 0x40 and "`" is 0x60, so a comparison that merely masks bit 0x20 would call them
    // equal.
    const Case cases[] = {
        {"Set-Cookie", "set-cookie", true},
        {"GZIP", "gzip", true},
        {"", "", true},
        {"gzip", "gzip ", false},
        {"Expires", "Expire", false},
        {"@", "`", false},
        {"[", "{", false},
        {"Ё", "ё", false},
    };
    // Both argument orders are tried, so a comparison bounded by the length of one side alone is
    // caught by "Expires" and "Expire".
    for (const auto& c : cases) {
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalsIgnoreCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
