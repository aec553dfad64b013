// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/value.h"

namespace tarn::json::detail {

struct ParsedNumber {
    Value value;
    size_t end;  // offset just past the literal
};

// Reads the number literal at `pos` by the strict JSON grammar and stops where the grammar
// ends. An integer literal that fits int64 (or else uint64) stays an integer; "-0" and every
// other literal become a double, and a double beyond the finite range is an error.
Result<ParsedNumber> readNumber(std::string_view text, size_t pos);

void appendNumber(std::string& out, std::int64_t value);
void appendNumber(std::string& out, std::uint64_t value);
// Shortest text that reads back as `value`: plain decimal for zero and for magnitudes in
// [1e-6, 1e21), otherwise exponent form such as 1e+21 or 1e-7.
void appendNumber(std::string& out, double value);

}  // namespace tarn::json::detail
