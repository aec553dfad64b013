#include "common/position_table.h"

#include <algorithm>
#include <bit>

namespace tarn {

// A small table is given more room than a half: a lookup of a key that is not there, the most
// common one, then nearly always meets a free slot at once, and the branch on it is foreseen.
constexpr size_t kMinSlots = 4096;

PositionTable::PositionTable(size_t count)
    : slots_(std::bit_ceil(std::max(2 * std::min(count, kMaxPositions), kMinSlots))),
      mask_(slots_.size() - 1),
      shift_(64 - std::countr_zero(slots_.size())) {}

}  // namespace tarn
