// SPDX-License-Identifier: Apache-2.0
#include "json/text_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "json/string_text.h"

namespace tarn::json {

namespace {

// The length of a scalar's text. A string is counted without being written; any other scalar
// is written into `scratch`, which it keeps small.
size_t scalarSize(const Value& value, std::string& scratch) {
    if (value.isPlainText()) return value.text().size() + 2;
    if (value.isString()) return detail::writtenStringSize(value.text());
    scratch.clear();
    detail::WriteSteps steps(value);
    while (steps.next(scratch)) {
    }
    return scratch.size();
}

// The writer's frame of an open container: here, what of it is left to count.
using Frame = detail::WriteSteps::Frame;

// The length of a container's brackets and commas.
size_t punctuationSize(const Value& container) {
    return 2 + (container.empty() ? 0 : container.size() - 1);
}

// The length of the value's text, counted on a walk of the tree without writing it: brackets,
// commas, member names with their colons and the scalars. Like the writer it keeps one frame
// per open container, so that neither depth nor width makes it hold much.
size_t writtenSize(const Value& root) {
    std::string scratch;
    std::vector<Frame> frames;
    size_t size = 0;
    const Value* next = &root;
    for (;;) {
        if (next->isArray() || next->isObject()) {
            size += punctuationSize(*next);
            frames.push_back({next->elements(), next->members(), next->isObject()});
        } else {
            size += scalarSize(*next, scratch);
        }
        next = nullptr;
        while (next == nullptr && !frames.empty()) {
            Frame& top = frames.back();
            if (!top.elements.empty()) {
                next = &top.elements.front();
                top.elements = top.elements.subspan(1);
            } else if (!top.members.empty()) {
                const Member& member = top.members.front();
                size += detail::writtenStringSize(member.name()) + 1;
                next = &member.value;
                top.members = top.members.subspan(1);
            } else {
                frames.pop_back();
            }
        }
        if (next == nullptr) return size;
    }
}

}  // namespace

TextStream::TextStream(std::string head, const Value& value, std::string tail)
    : head_(std::move(head)), tail_(std::move(tail)), value_(value), steps_(value) {
    size_ = head_.size() + writtenSize(value) + tail_.size();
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
