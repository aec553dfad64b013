#include "common/position_table.h"

#include <algorithm>
#include <bit>

namespace tarn {

namespace {

// Most lookups are of keys that are not there (a rule's addresses in a feed's index), and such a
// lookup stops at the first free slot. In a table at most a quarter full it meets one at once
// three times in four or more, and the processor foresees the branch on it; at a half the branch
// goes either way about as often: an add's scan of a 310,000-address rule through the index of a
// 10,000-address feed took 10.1 ms half full and 8.5 ms a quarter full. A table that stays in a
// core's cache is kept that sparse; beyond, the memory the room takes costs more than the branch,
// and half full is the bound. No table has fewer than kMinSlots slots, so a small feed's is
// sparser still.
constexpr size_t kMinSlots = 4096;
constexpr size_t kSparseSlots = size_t{1} << 16;

size_t slotsFor(size_t count) {
    count = std::min(count, PositionTable::kMaxPositions);
    const size_t sparse = 4 * count;
    return std::bit_ceil(std::max(sparse <= kSparseSlots ? sparse : 2 * count, kMinSlots));
}

}  // namespace

PositionTable::PositionTable(size_t count)
    : slots_(slotsFor(count)),
      mask_(slots_.size() - 1),
      shift_(64 - std::countr_zero(slots_.size())) {}

}  // namespace tarn
