// SPDX-License-Identifier: Apache-2.0
#include "json/arena.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "common/huge_pages.h"

namespace tarn::json {

namespace {

// Values hold 64-bit numbers and pointers, nothing aligned more strictly.
constexpr size_t kAlignment = alignof(std::uint64_t);

constexpr size_t roundUp(size_t bytes) { return (bytes + kAlignment - 1) & ~(kAlignment - 1); }

}  // namespace

char* Arena::newBlock(size_t bytes) {
    blocks_.reserve(blocks_.size() + 1);
    void* block = bytes >= kHugePageSize ? allocateHugePageAligned(bytes) : std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    blocks_.emplace_back(static_cast<char*>(block));
    reserved_ += bytes;
    return blocks_.back().get();
}

void* Arena::allocate(size_t bytes) {
    if (bytes > kMaxBytes) throw std::bad_alloc();
    bytes = roundUp(bytes == 0 ? 1 : bytes);
    if (bytes <= left_) {
        char* at = next_;
        next_ += bytes;
        left_ -= bytes;
        return at;
    }
    // A large request gets a block of its own, so that the rest of the current block is not
    // thrown away and block sizes stay bounded.
    if (bytes > blockSize_ / 4) return newBlock(bytes);
    char* block = newBlock(blockSize_);
    next_ = block + bytes;
    left_ = blockSize_ - bytes;
    if (blockSize_ < kLargestBlock) blockSize_ *= 2;
    return block;
}

std::string_view Arena::copy(std::string_view text) {
    if (text.empty()) return {};
    char* at = static_cast<char*>(allocate(text.size()));
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

}  // namespace tarn::json
