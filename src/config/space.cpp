// SPDX-License-Identifier: Apache-2.0
#include "config/space.h"

#include "common/utf8.h"

namespace tarn::config {
namespace {

constexpr size_t kLongestSpaceEncoding = 3;

// Length of the white-space character that starts the text, 0 when there is none.
size_t leadingSpace(std::string_view text) {
    const DecodedRune rune = decodeUtf8(text, 0);
    return rune.valid && isUnicodeSpace(rune.codepoint) ? rune.length : 0;
}

// Length of the white-space character that ends the text, 0 when there is none. A valid encoding
// is unique, so it is enough to try each length that a space character can have.
size_t trailingSpace(std::string_view text) {
    for (size_t length = 1; length <= kLongestSpaceEncoding && length <= text.size(); ++length) {
        const DecodedRune rune = decodeUtf8(text, text.size() - length);
        if (rune.valid && rune.length == length) {
            return isUnicodeSpace(rune.codepoint) ? length : 0;
        }
    }
    return 0;
}

}  // namespace

bool isUnicodeSpace(char32_t cp) {
    switch (cp) {
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
        case ' ':
        case 0x85:
        case 0xa0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202f:
        case 0x205f:
        case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200a;
    }
}

std::string_view trimSpace(std::string_view text) {
    while (!text.empty()) {
        const size_t length = leadingSpace(text);
        if (length == 0) break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const size_t length = trailingSpace(text);
        if (length == 0) break;
        text.remove_suffix(length);
    }
    return text;
}

}  // namespace tarn::config
