#include "json/text_stream.h"

#include <algorithm>
#include <cstring>

namespace tarn::json {

namespace {

// The length of the value's text: written a piece at a time into a small buffer that is counted
// and emptied, so that the text itself is never held.
size_t writtenSize(const Value& value, size_t pieceBytes) {
    detail::WriteSteps steps(value);
    std::string piece;
    size_t size = 0;
    while (steps.next(piece)) {
        if (piece.size() < pieceBytes) continue;
        size += piece.size();
        piece.clear();
    }
    return size + piece.size();
}

}  // namespace

TextStream::TextStream(std::string head, const Value& value, std::string tail)
    : head_(std::move(head)), tail_(std::move(tail)), value_(value), steps_(value) {
    size_ = head_.size() + writtenSize(value, kPieceBytes) + tail_.size();
    rewind();
}

void TextStream::rewind() {
    steps_ = detail::WriteSteps(value_);
    valueDone_ = false;
    tailDone_ = false;
    pending_ = head_;
    taken_ = 0;
}

void TextStream::refill() {
    pending_.clear();
    taken_ = 0;
    while (pending_.size() < kPieceBytes && !valueDone_) valueDone_ = !steps_.next(pending_);
    if (valueDone_ && !tailDone_) {
        pending_ += tail_;
        tailDone_ = true;
    }
}

size_t TextStream::read(std::span<char> out) {
    size_t copied = 0;
    while (copied < out.size()) {
        if (taken_ == pending_.size()) {
            if (tailDone_) break;
            refill();
            continue;
        }
        const size_t count = std::min(out.size() - copied, pending_.size() - taken_);
        std::memcpy(out.data() + copied, pending_.data() + taken_, count);
        copied += count;
        taken_ += count;
    }
    return copied;
}

}  // namespace tarn::json
