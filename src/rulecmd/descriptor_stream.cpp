// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/descriptor_stream.h"

#include <unistd.h>

#include <cerrno>

namespace tarn::rulecmd {

// Gathers characters in a fixed array and passes them to write() when the array fills or the
// stream is flushed. overflow and sync both go through drain; once a write fails, failure_ stops
// them from trying again. The last partial buffer goes out only on a flush.
DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool DescriptorBuffer::drain() {
    const char* next = pbase();
    while (next < pptr()) {
        const ssize_t written = ::write(fd_, next, static_cast<size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failure_ = written < 0 ? errno : EIO;
            return false;
        }
        // write() may take only part of the bytes, so the loop goes on from there.
        next += written;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (failure_ != 0 || !drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int DescriptorBuffer::sync() { return failure_ == 0 && drain() ? 0 : -1; }

}  // namespace tarn::rulecmd
