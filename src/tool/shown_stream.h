// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tarn::tool {

// Output for a person: every line written reaches the target through shown(), and the line feed
// that ends it is kept, so a report can be written with ordinary stream operations and still
// never bring a raw control character to the terminal. A line is held until its line feed, a
// flush, or kMaxHeldBytes; a UTF-8 sequence is never split across two pieces.
class ShownBuffer : public std::streambuf {
  public:
    static constexpr size_t kMaxHeldBytes = 64 * 1024;

    explicit ShownBuffer(std::streambuf* target) : target_(target) {}
    ~ShownBuffer() override;

    ShownBuffer(const ShownBuffer&) = delete;
    ShownBuffer& operator=(const ShownBuffer&) = delete;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    // Writes the piece escaped, and a line feed after it when `lineEnds`.
    bool pass(std::string_view piece, bool lineEnds);
    // Passes on every whole line held, and the rest too when `everything` or when it grew to
    // kMaxHeldBytes.
    bool passHeld(bool everything);

    std::streambuf* target_;
    std::string held_;
};

class ShownStream : public std::ostream {
  public:
    explicit ShownStream(std::streambuf* target) : std::ostream(nullptr), buffer_(target) {
        rdbuf(&buffer_);
    }

  private:
    ShownBuffer buffer_;
};

}  // namespace tarn::tool
