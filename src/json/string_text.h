// SPDX-License-Identifier: Apache-2.0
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

// The most that one character of a string takes when written: an escape such as \u003c.
inline constexpr size_t kLongestWrittenCharacter = 6;

// The length of appendString()'s text of `text`, counted without writing it.
size_t writtenStringSize(std::string_view text);

// A string written a piece at a time, for one whose text is too long to be written at once:
// its opening quotation mark, its text in pieces, then its closing mark.
class StringPieces {
  public:
    // Writes the opening quotation mark of `text`, which must outlive the pieces; a member name
    // is closed with its colon as well.
    void open(std::string& out, std::string_view text, bool isName);

    // Appends the text on, at most `room` bytes of it: bytes written as they are may be cut
    // anywhere, but an escape or a UTF-8 sequence is written whole, and only while
    // kLongestWrittenCharacter bytes of room are left. Once the text is all there, the closing
    // mark follows. Returns whether the string is closed.
    bool writeOn(std::string& out, size_t room);

    bool isOpen() const { return open_; }

  private:
    std::string_view text_;
    size_t written_ = 0;  // bytes of text_
    bool isName_ = false;
    bool open_ = false;
};

// Appends `text`, which needs no escape, between quotation marks.
void appendPlainString(std::string& out, std::string_view text);

}  // namespace tarn::json::detail
