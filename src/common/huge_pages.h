// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace tarn {

// The size of a huge page on the machines this runs on (x86-64 and arm64 with 4 KiB pages).
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// Asks the kernel to back the whole huge pages inside [data, data + size) with huge pages
// when they are first touched. A large rule's buffers and tree are written once, front to
// back, right after they are allocated: page by page, the page faults of that fresh memory
// cost more than reading and writing the rule itself. Only advice: where the kernel does not
// take it, nothing changes.
void adviseHugePages(void* data, size_t size);

// `size` bytes aligned to a huge page and advised as above, for a buffer of at least a huge
// page; give it back with std::free. Throws std::bad_alloc when the system has no more.
void* allocateHugePageAligned(size_t size);

}  // namespace tarn
