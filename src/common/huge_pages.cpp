// SPDX-License-Identifier: Apache-2.0
#include "common/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tarn {

void adviseHugePages(void* data, size_t size) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (size < kHugePageSize || begin > UINTPTR_MAX - size) return;
    // The start is rounded up and the end down, so only whole huge pages are advised: 3 MiB
    // starting at address 1 MiB gives the range from 2 MiB to 4 MiB.
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
    if (last <= first) return;
    // Advice that the kernel refuses (no huge page support, an old kernel) changes nothing.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* allocateHugePageAligned(size_t size) {
    if (size > SIZE_MAX - kHugePageSize) throw std::bad_alloc();
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (size + kHugePageSize - 1) & ~(kHugePageSize - 1);
    void* data = std::aligned_alloc(kHugePageSize, rounded);
    if (data == nullptr) throw std::bad_alloc();
    adviseHugePages(data, rounded);
    return data;
}

}  // namespace tarn
