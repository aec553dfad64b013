#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::json::detail {

// Decodes the string literal whose opening quotation mark is at `pos`, appending its text to
// `out`. Invalid UTF-8 and lone surrogate escapes become U+FFFD. Returns the offset just
// past the closing quotation mark.
Result<size_t> readString(std::string_view text, size_t pos, std::string& out);

// Appends `text` as a quoted JSON string with the escapes the gateway expects.
void appendString(std::string& out, std::string_view text);

}  // namespace tarn::json::detail
