// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

// Positions in a sequence of keys (the addresses of a feed, say), filed by the hash of their key,
// so that a key's position is found in constant time. The keys stay in the caller's sequence and
// are compared through the caller's test; the table holds positions only. One array, sized once
// for all the positions to come and never more than half full, with linear probing: filing
// allocates nothing and moves nothing, a lookup reads one or two neighbouring slots, and a key is
// compared only where 32 bits of its hash match.
//
// Most keys looked up are not there (a rule's addresses in a feed's index). In front of a table
// small enough to stay in a core's cache, a filter of two bits a key in one word, 16 bits a key or
// more, turns nearly all of them away from one word of the first-level cache; the table itself
// then lives a level further out, and a lookup there cost a feed of 10,000 addresses twice as
// much as one of 100.
//
// A table larger than the processor's cache costs a trip to memory for each lookup, and lookups
// made one after another wait for each trip in turn. Callers with many keys at hand hash a few
// of them ahead (kAhead), fetch their slots (prefetch), and then look them up.
class PositionTable {
  public:
    static constexpr size_t kMaxPositions = size_t{1} << 31;

    // How many lookups ahead a caller fetches slots: enough trips to memory under way at once to
    // hide most of their wait, few enough that the fetched slots are still in cache when used.
    static constexpr size_t kAhead = 16;

    // Room for `count` positions (at most kMaxPositions), each less than kMaxPositions; filing
    // more than `count` is not allowed.
    explicit PositionTable(size_t count);

    // Starts fetching the slot where a key of `hash` is looked for.
    void prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[slotOf(hash)]); }

    // Whether the table is too large to stay in a core's own cache, so that fetching ahead pays:
    // in a smaller one, looking a few keys ahead only costs the keeping of them.
    bool outgrowsCache() const { return slots_.size() > kCachedSlots; }

    // What find gives when no position is filed under the key.
    static constexpr size_t kNone = SIZE_MAX;

    // The position filed under `hash` whose key `isKey(position)` accepts, or kNone. (Not an
    // optional: the table is asked about every address of a rule, and an optional returned
    // through memory stalled each lookup on a narrow store read back wide.)
    template <class IsKey>
    size_t find(uint64_t hash, IsKey isKey) const {
        if (!mayHold(hash)) return kNone;
        const auto position = slots_[probe(hash, isKey)].position;
        return position == kFree ? kNone : position;
    }

    // As find, and when none is, files `position` under `hash`.
    template <class IsKey>
    std::optional<size_t> findOrFile(uint64_t hash, size_t position, IsKey isKey) {
        auto& slot = slots_[probe(hash, isKey)];
        if (slot.position != kFree) return slot.position;
        slot = {tagOf(hash), static_cast<uint32_t>(position)};
        if (!filter_.empty()) filter_[filterWordOf(hash)] |= filterBitsOf(hash);
        return std::nullopt;
    }

  private:
    static constexpr uint32_t kFree = UINT32_MAX;

    struct Slot {
        uint32_t tag = 0;
        uint32_t position = kFree;
    };

    static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash); }

    // The filter's word comes from the upper half of the hash and its two bits from the lower,
    // while the slot depends on every bit: keys that meet in a slot seldom meet in the filter.
    size_t filterWordOf(uint64_t hash) const { return (hash >> 32) & (filter_.size() - 1); }
    static uint64_t filterBitsOf(uint64_t hash) {
        return uint64_t{1} << (hash & 63) | uint64_t{1} << (hash >> 6 & 63);
    }

    bool mayHold(uint64_t hash) const {
        if (filter_.empty()) return true;
        const uint64_t bits = filterBitsOf(hash);
        return (filter_[filterWordOf(hash)] & bits) == bits;
    }

    // Where the key's probe starts. Hashes that differ in their low bits alone still spread over
    // the table: the slot comes from the top bits of a product.
    size_t slotOf(uint64_t hash) const { return (hash * kSpread) >> shift_; }

    // The slot of the key, or the free one where it would go.
    template <class IsKey>
    size_t probe(uint64_t hash, IsKey& isKey) const {
        const auto tag = tagOf(hash);
        for (size_t n = slotOf(hash);; n = (n + 1) & mask_) {
            const auto& slot = slots_[n];
            if (slot.position == kFree) return n;
            if (slot.tag == tag && isKey(size_t{slot.position})) return n;
        }
    }

    static constexpr uint64_t kSpread = 0x9e3779b97f4a7c15;
    // 512 KiB of slots, the second-level cache of a core of the machines measured.
    static constexpr size_t kCachedSlots = size_t{1} << 16;

    std::vector<Slot> slots_;
    std::vector<uint64_t> filter_;  // none for a table that outgrows the cache
    size_t mask_;
    int shift_;
};

}  // namespace tarn
