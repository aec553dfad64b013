#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::json::detail {

// The bytes of decoded text that a document may still take; every string and member name is
// charged before it grows.
class TextBudget {
  public:
    explicit TextBudget(size_t limit) : limit_(limit) {}
    bool take(size_t bytes);
    size_t limit() const { return limit_; }

  private:
    size_t limit_;
    size_t used_ = 0;
};

// Decodes the string literal whose opening quotation mark is at `pos`, appending its text to
// `out` and charging it to `budget`. Invalid UTF-8 and lone surrogate escapes become U+FFFD.
// Returns the offset just past the closing quotation mark.
Result<size_t> readString(std::string_view text, size_t pos, std::string& out, TextBudget& budget);

// Appends `text` as a quoted JSON string with the escapes the gateway expects.
void appendString(std::string& out, std::string_view text);

// Appends `text`, which needs no escape, between quotation marks.
void appendPlainString(std::string& out, std::string_view text);

}  // namespace tarn::json::detail
