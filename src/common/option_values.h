// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace tarn {

enum class IntValueError { Syntax, Range };

// A signed 64-bit integer: optional sign, then decimal digits or a base prefix (0x, 0o, 0b, or a
// bare leading 0 for octal) with digits of that base; single underscores may separate digits.
std::expected<int64_t, IntValueError> parseIntValue(std::string_view text);

// The twelve accepted spellings of a boolean value.
std::optional<bool> parseBoolValue(std::string_view text);

}  // namespace tarn
