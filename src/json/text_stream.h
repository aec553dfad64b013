// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/string_text.h"
#include "json/value.h"

namespace tarn::json {

namespace detail {

// The writer's walk of a tree, one step at a time: a run of scalars, a bracket, a separator, a
// member name, or a piece of a long string, so that no step's text is longer than a few times
// kStepBytes whatever the tree holds. Iterative, so that a tree of any depth writes without
// deep recursion.
class WriteSteps {
  public:
    // A non-empty array or object being written: what of it is left to write.
    struct Frame {
        std::span<const Value> elements;
        std::span<const Member> members;
        bool isObject;
        bool first = true;
    };

    // A run of scalars ends once its text reaches this length. A string whose text may be
    // longer (one of more than a sixth of it) is written in pieces of at most this length.
    static constexpr size_t kStepBytes = 16 << 10;

    explicit WriteSteps(const Value& value) : next_(&value) {}

    // Appends the next piece of the text to `out`; false once the whole text is there.
    bool next(std::string& out);

  private:
    std::vector<Frame> frames_;
    const Value* next_;    // the value whose text comes next, if its container is not to close
    StringPieces string_;  // a long string being written
};

}  // namespace detail

// The text of `head`, write(value) and `tail` one after the other, made a piece at a time as it
// is read, so that a large text need never be held whole: a rule of many megabytes is sent as
// it is written. Its size is known before the first byte, and it can be read again from the
// start. The value must stay unchanged while the stream is used.
class TextStream {
  public:
    TextStream(std::string head, const Value& value, std::string tail);

    // The length of the whole text.
    size_t size() const { return size_; }

    // Copies the next bytes of the text to `out`; fewer than out.size() only at the end.
    size_t read(std::span<char> out);

    // Starts the text again from its first byte.
    void rewind();

  private:
    // Made text waits here between reads; it is refilled about this much at a time.
    static constexpr size_t kPieceBytes = 64 << 10;

    void refill();

    std::string head_, tail_;
    const Value& value_;
    size_t size_ = 0;
    detail::WriteSteps steps_;
    bool valueDone_ = false;
    bool tailDone_ = false;
    std::string pending_;
    size_t taken_ = 0;  // bytes of pending_ already read
};

}  // namespace tarn::json
