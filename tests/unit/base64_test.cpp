// SPDX-License-Identifier: Apache-2.0
#include "common/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using tarn::decodeBase64;
using tarn::decodeBase64Lines;
using tarn::encodeBase64;

// RFC 4648, section 10; both readings take every text the encoder writes.
TEST(Base64, EncodesAndDecodesRfc4648Vectors) {
    // The last pair reaches the end of the alphabet: ff fe splits into the six-bit values 63, 63
    // and 56, written as two slashes and a 4.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encodeBase64(bytes), text);
        // The decoders share one signature, so the list deduces to function pointers and each
        // vector runs through both.
        for (auto decode : {decodeBase64, decodeBase64Lines}) {
            auto decoded = decode(text);
            ASSERT_TRUE(decoded) << text;
            EXPECT_EQ(*decoded, bytes);
        }
    }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    // Lengths 256, 255 and 254 leave remainders 1, 0 and 2 when divided by 3, which covers two
    // pads, no pad and one pad.
    for (size_t length : {bytes.size(), bytes.size() - 1, bytes.size() - 2}) {
        const std::string text = encodeBase64(bytes.substr(0, length));
        auto decoded = decodeBase64(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, bytes.substr(0, length));
    }
}

TEST(Base64, RefusesAnythingButTheStrictForm) {
    // A group cut short is reported at its start, so "Zm9vZg" names byte 4. Padding that is
    // followed by more text is reported at its first pad, byte 2 in "Zg==Zm8=". For unused bits
    // the offset is that of the last data character: h is 33, binary 100001, and its low four bits
    // should be zero before two pads.
    const std::pair<std::string, std::string> refused[] = {
        {"Zm9", "illegal base64 data at input byte 0"},
        {"Zm9vZg", "illegal base64 data at input byte 4"},
        {"Zm9v!A==", "illegal base64 data at input byte 4"},
        {"Zg==Zm8=", "illegal base64 data at input byte 2"},
        {"Zm=v", "illegal base64 data at input byte 2"},
        {"Zm 9", "illegal base64 data at input byte 2"},
        {"Zm9v\r\n", "illegal base64 data at input byte 4"},
        {"Zh==", "illegal base64 data at input byte 1"},  // unused bits set
        {"Zm9=", "illegal base64 data at input byte 2"},  // unused bits set
        {"Z===", "illegal base64 data at input byte 1"},
        {"====", "illegal base64 data at input byte 0"},
        {"Zm9v-_==", "illegal base64 data at input byte 4"},  // the URL alphabet
    };
    for (const auto& [text, message] : refused) {
        auto decoded = decodeBase64(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message, message) << text;
    }
}

TEST(Base64Lines, PassesOverLineBlanksAndUnusedBits) {
    // Blanks may stand even between two pads. Unused bits are dropped: 9 is 61, binary 111101, and
    // without its low two bits it yields the same "fo" as the canonical "Zm8=".
    const std::pair<std::string, std::string> accepted[] = {
        {"Zm9v\nYmFy\n", "foobar"},
        {"Zm9v\r\nYmE=\r\n", "fooba"},
        {" \tZm 9v\tYg = =\n", "foob"},
        {"Zh==", "f"},
        {"Zm9=", "fo"},
        {"\n\n", ""},
    };
    for (const auto& [text, bytes] : accepted) {
        auto decoded = decodeBase64Lines(text);
        ASSERT_TRUE(decoded) << text;
        EXPECT_EQ(*decoded, bytes) << text;
    }
}

// The error names the first byte that cannot belong, so a body that runs into the next block's
// begin line is given up there.
TEST(Base64Lines, StopsAtTheFirstByteThatCannotBelong) {
    // Offsets count the blanks too, so the first dash after "Zm9v" and a line feed is byte 5. An
    // open group is reported at the end of the text, byte 4 for "Zm9" with its line feed, where
    // the strict decoder names the start of the group.
    const std::pair<std::string, std::string> refused[] = {
        {"Zm9v\n-----BEGIN CERTIFICATE-----\nZm9v\n", "illegal base64 data at input byte 5"},
        {"Zg==\nZm8=", "illegal base64 data at input byte 5"},
        {"Zg=\nv", "illegal base64 data at input byte 4"},
        {"Z===", "illegal base64 data at input byte 1"},
        {"Zm9v\fYmFy", "illegal base64 data at input byte 4"},  // only the line blanks
        {"Zm9\n", "illegal base64 data at input byte 4"},       // a group left open
    };
    for (const auto& [text, message] : refused) {
        auto decoded = decodeBase64Lines(text);
        ASSERT_FALSE(decoded) << text;
        EXPECT_EQ(decoded.error().message, message) << text;
    }
}

}  // namespace
