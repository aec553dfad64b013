// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <ostream>
#include <streambuf>

namespace tarn::rulecmd {

// A stream that writes to an open file descriptor through a buffer of its own, so that a large
// text written a step at a time reaches the file in a few large writes and is never held whole.
// A failed write fails the stream and keeps its errno for the message.
class DescriptorBuffer : public std::streambuf {
  public:
    static constexpr size_t kBufferBytes = 64 * 1024;

    explicit DescriptorBuffer(int fd);

    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

    // The errno of the write that failed; 0 while none has.
    int failure() const { return failure_; }

  protected:
    int_type overflow(int_type c) override;
    int sync() override;

  private:
    bool drain();

    int fd_;
    int failure_ = 0;
    std::array<char, kBufferBytes> buffer_;
};

class DescriptorStream : public std::ostream {
  public:
    explicit DescriptorStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

    int failure() const { return buffer_.failure(); }

  private:
    DescriptorBuffer buffer_;
};

}  // namespace tarn::rulecmd
