// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarn::config {

// White space in the Unicode sense: the ASCII blanks and controls \t \n \v \f \r, U+0085, U+00A0
// and the Unicode space separators. A byte-order mark and the zero-width space are not white space.
bool isUnicodeSpace(char32_t codepoint);

// Drops white space at both ends; invalid UTF-8 bytes are never white space.
std::string_view trimSpace(std::string_view text);

}  // namespace tarn::config
