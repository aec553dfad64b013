// SPDX-License-Identifier: Apache-2.0
#include "tool/shown_stream.h"

#include "tool/shown.h"

namespace tarn::tool {
namespace {

// Where the text may be cut without splitting a UTF-8 sequence: before the lead byte of a
// sequence that the text does not yet complete.
size_t completeLength(std::string_view text) {
    const size_t size = text.size();
    // A sequence is at most four bytes, so one that is still incomplete has its lead among the
    // last three. With "a" and 0xd1 held, back is 1 and needed is 2, so the cut falls at 1, before
    // 0xd1.
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xc0) == 0x80) continue;  // a continuation byte: look further back
        const size_t needed = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
        return needed > back ? size - back : size;
    }
    return size;
}

}  // namespace

// Passes on a last line that has no line feed; the target must therefore outlive the buffer.
ShownBuffer::~ShownBuffer() { sync(); }

bool ShownBuffer::pass(std::string_view piece, bool lineEnds) {
    const std::string text = shown(piece);
    const auto size = static_cast<std::streamsize>(text.size());
    if (target_->sputn(text.data(), size) != size) return false;
    return !lineEnds || target_->sputc('\n') != traits_type::eof();
}

bool ShownBuffer::passHeld(bool everything) {
    const std::string_view held = held_;
    size_t start = 0;
    bool passed = true;
    // Whole lines go out first. A line feed byte never occurs inside a multi-byte UTF-8 sequence,
    // so cutting here splits none.
    for (auto feed = held.find('\n'); passed && feed != std::string_view::npos;
         feed = held.find('\n', start)) {
        passed = pass(held.substr(start, feed - start), true);
        start = feed + 1;
    }
    const auto rest = held.substr(start);
    if (passed && (everything || rest.size() >= kMaxHeldBytes)) {
        const size_t cut = everything ? rest.size() : completeLength(rest);
        passed = pass(rest.substr(0, cut), false);
        start += cut;
    }
    // A piece the target refused is erased too, since start has already moved past it, and is not
    // tried again.
    held_.erase(0, start);
    return passed;
}

ShownBuffer::int_type ShownBuffer::overflow(int_type c) {
    // An eof argument carries no character; not_eof gives a value that tells the caller of
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    held_ += traits_type::to_char_type(c);
    return passHeld(false) ? c : traits_type::eof();
}

std::streamsize ShownBuffer::xsputn(const char* text, std::streamsize count) {
    held_.append(text, static_cast<size_t>(count));
    return passHeld(false) ? count : 0;
}

int ShownBuffer::sync() {
    if (!passHeld(true)) return -1;
    return target_->pubsync();
}

}  // namespace tarn::tool
