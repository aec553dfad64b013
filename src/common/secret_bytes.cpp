// SPDX-License-Identifier: Apache-2.0
#include "common/secret_bytes.h"

#include <string.h>

namespace tarn {

// Wipes memory for the allocator and grows the secret buffer in place.
void wipeBytes(void* data, size_t size) noexcept {
    if (data != nullptr) explicit_bzero(data, size);
}

// The pointer holds until the buffer next reallocates.
char* SecretBytes::extend(size_t count) {
    const size_t had = bytes_.size();
    bytes_.resize(had + count);
    return bytes_.data() + had;
}

}  // namespace tarn
