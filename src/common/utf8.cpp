// SPDX-License-Identifier: Apache-2.0
#include "common/utf8.h"

namespace tarn {

// Converts between UTF-8 bytes and code points and finds cuts that split no character. Decoding
// takes the length, payload bits and smallest allowed value from the lead byte, then folds in six
// bits per continuation byte. A failure reports one byte consumed, so a scan that steps by length
// still advances.
DecodedRune decodeUtf8(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const DecodedRune invalid{0xfffd, 1, false};
    unsigned char b0 = byte(0);
    if (b0 < 0x80) return {b0, 1, true};
    size_t length;
    char32_t cp;
    char32_t minimum;
    // C0 and C1 could only start overlong two-byte forms, so the range begins at C2.
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        length = 2, cp = b0 & 0x1f, minimum = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3, cp = b0 & 0x0f, minimum = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return invalid;
    }
    // With pos < text.size() the subtraction cannot wrap, and the test keeps byte(i) below inside
    // the text.
    if (text.size() - pos < length) return invalid;
    for (size_t i = 1; i < length; ++i) {
        unsigned char b = byte(i);
        if ((b & 0xc0) != 0x80) return invalid;
        cp = (cp << 6) | (b & 0x3f);
    }
    // E0 80 80 decodes to 0, below the minimum 0x800, and is refused here as overlong.
    if (cp < minimum || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return invalid;
    return {cp, length, true};
}

size_t utf8CutLength(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    // text[end] is the first byte left out; a continuation byte there means a split character. For
    // 61 C3 A9 and maxBytes 2, end steps from 2 back to 1.
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return end;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace tarn
