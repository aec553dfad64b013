// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace tarn::json {

// Memory for the values of one document, handed out in blocks and given back all at once when
// the arena goes. A tree of a million values is then a few dozen allocations, not a million,
// and giving it back costs nothing per value.
class Arena {
  public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // `bytes` of uninitialised memory aligned for any value of the tree; throws std::bad_alloc
    // when the system has no more.
    void* allocate(size_t bytes);

    template <class T>
    T* allocateArray(size_t count) {
        if (count > kMaxBytes / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate(count * sizeof(T)));
    }

    // A copy of `text` that lives as long as the arena.
    std::string_view copy(std::string_view text);

    // Bytes taken from the system so far.
    size_t reserved() const { return reserved_; }

  private:
    static constexpr size_t kMaxBytes = size_t{1} << 40;
    static constexpr size_t kFirstBlock = 16 << 10;
    // Blocks double up to this size, at which they are whole huge pages.
    static constexpr size_t kLargestBlock = 4 << 20;

    struct Free {
        void operator()(char* block) const { std::free(block); }
    };

    char* newBlock(size_t bytes);

    std::vector<std::unique_ptr<char, Free>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t blockSize_ = kFirstBlock;
    size_t reserved_ = 0;
};

}  // namespace tarn::json
