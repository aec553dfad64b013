// SPDX-License-Identifier: Apache-2.0
#pragma once

// A bump arena for one process and an allocator that draws from it. nlohmann::basic_json makes
// its allocator with a default constructor wherever it needs one, so the allocator can hold no
// state and the arena is the process's only one. Nothing is given back: a tree lives until the
// process ends, as the tool keeps its documents anyway.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {

class Arena {
  public:
    static Arena& instance() {
        static Arena arena;
        return arena;
    }

    void* allocate(size_t bytes, size_t alignment) {
        const size_t start = (used_ + alignment - 1) & ~(alignment - 1);
        if (block_ == nullptr || start + bytes > size_) {
            grow(bytes + alignment);
            return allocate(bytes, alignment);
        }
        used_ = start + bytes;
        return block_ + start;
    }

    // Only the latest allocation can be taken back: a string or array that grows and moves
    // leaves its old block as waste otherwise.
    void deallocate(void* pointer, size_t bytes) {
        if (static_cast<char*>(pointer) + bytes == block_ + used_)
            used_ = static_cast<size_t>(static_cast<char*>(pointer) - block_);
    }

    size_t reserved() const { return reserved_; }

  private:
    // Blocks double from 64 KiB to 8 MiB, so a small document stays small and a large one
    // takes few blocks; malloc hands blocks this large out as fresh mappings.
    void grow(size_t atLeast) {
        nextSize_ = nextSize_ < kMaxBlock ? nextSize_ * 2 : kMaxBlock;
        size_ = atLeast > nextSize_ ? atLeast : nextSize_;
        block_ = static_cast<char*>(std::malloc(size_));
        if (block_ == nullptr) throw std::bad_alloc();
        used_ = 0;
        reserved_ += size_;
    }

    static constexpr size_t kMaxBlock = size_t{8} << 20;
    char* block_ = nullptr;
    size_t size_ = 0;
    size_t used_ = 0;
    size_t nextSize_ = size_t{32} << 10;
    size_t reserved_ = 0;
};

template <class T>
struct ArenaAllocator {
    using value_type = T;

    ArenaAllocator() = default;
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>&) {}

    T* allocate(size_t count) {
        return static_cast<T*>(Arena::instance().allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T* pointer, size_t count) {
        Arena::instance().deallocate(pointer, count * sizeof(T));
    }

    template <class U>
    bool operator==(const ArenaAllocator<U>&) const {
        return true;
    }
};

}  // namespace bench
