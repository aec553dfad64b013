// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// Case folding of the ASCII letters alone, whatever the locale: every other byte, UTF-8 included,
// stays as it is. Protocol words (header names, schemes, methods, host names) are folded this way.
char lowerAscii(char c);
char upperAscii(char c);
std::string lowerAscii(std::string_view text);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace tarn
