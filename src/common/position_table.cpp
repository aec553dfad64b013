// SPDX-License-Identifier: Apache-2.0
#include "common/position_table.h"

#include <algorithm>
#include <bit>

namespace tarn {

namespace {

constexpr size_t kMinSlots = 4096;
// The filter has a power of two of words, 16 bits a key or more: of the keys not filed, one or two
// in a hundred get past it.
constexpr size_t kFilterBitsPerKey = 16;

size_t slotsFor(size_t count) {
    return std::bit_ceil(std::max(2 * std::min(count, PositionTable::kMaxPositions), kMinSlots));
}

size_t filterWordsFor(size_t count) {
    return std::bit_ceil(std::max<size_t>(count * kFilterBitsPerKey / 64, 1));
}

}  // namespace

PositionTable::PositionTable(size_t count)
    : slots_(slotsFor(count)),
      filter_(slots_.size() <= kCachedSlots ? filterWordsFor(count) : 0),
      mask_(slots_.size() - 1),
      shift_(64 - std::countr_zero(slots_.size())) {}

}  // namespace tarn
