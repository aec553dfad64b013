// SPDX-License-Identifier: Apache-2.0
// The keytab reader. Input: the bytes of a keytab file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "auth/keytab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto keytab = tarn::auth::parseKeytab(bytes);
    if (!keytab) return 0;
    // Every entry is read from inside the data, so their fields cannot add up to more than it.
    size_t total = 0;
    for (const auto& entry : keytab->entries) {
        total += entry.realm.size() + entry.key.size();
        for (const auto& component : entry.components) total += component.size();
    }
    if (total > size) __builtin_trap();
    if (keytab->version != 1 && keytab->version != 2) __builtin_trap();
    return 0;
}
