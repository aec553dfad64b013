// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

struct DecodedRune {
    char32_t codepoint;
    size_t length;  // bytes consumed; 1 for an invalid byte
    bool valid;
};

// Decodes one UTF-8 sequence at `pos` (pos < text.size()). Overlong forms, surrogates and
// values above U+10FFFF are invalid, as is a truncated sequence.
DecodedRune decodeUtf8(std::string_view text, size_t pos);

void appendUtf8(std::string& out, char32_t codepoint);

// The length of the longest start of `text` of at most `maxBytes` bytes that ends where a UTF-8
// sequence begins (or at the end), so that a cut text does not end in a split character.
size_t utf8CutLength(std::string_view text, size_t maxBytes);

}  // namespace tarn
