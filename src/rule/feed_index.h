// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/position_table.h"
#include "common/text_hash.h"
#include "rule/address.h"

namespace tarn::rule {

// The addresses of a feed by kind and text, built once for the feed and used by every batch edit
// of it: the run's edit and each look at the rule after a save. A batch edit walks the rule once
// and asks of each address in it whether the feed names it, so indexing the feed rather than the
// rule keeps the memory in proportion to the feed, however large the rule. The index refers to
// the feed's own addresses, which must outlive it and stay where they are.
class FeedIndex {
  public:
    static constexpr size_t kMaxAddresses = PositionTable::kMaxPositions;

    // A feed of at most kMaxAddresses addresses.
    explicit FeedIndex(std::span<const Address> feed);

    std::span<const Address> feed() const { return feed_; }

    // What find gives for an address that the feed does not hold.
    static constexpr size_t kNone = PositionTable::kNone;

    // The hash that the address is filed under, for prefetch and find. The two kinds of one text
    // are two addresses: the kind is part of the key.
    static uint64_t hashOf(AddressKind kind, std::string_view text) {
        constexpr uint64_t kIpSalt = 0x5bd1e9955bd1e995;
        return hashText(text) ^ (kind == AddressKind::Ip ? kIpSalt : 0);
    }

    // Starts fetching what a find of an address of that hash reads first, and whether that pays
    // (see PositionTable).
    void prefetch(uint64_t hash) const { table_.prefetch(hash); }
    bool outgrowsCache() const { return table_.outgrowsCache(); }

    // The feed position where the address first occurs, or kNone; `hash` is its hashOf.
    size_t find(AddressKind kind, std::string_view text, uint64_t hash) const {
        return table_.find(hash, [&](size_t position) { return isAt(position, kind, text); });
    }

    size_t find(AddressKind kind, std::string_view text) const {
        return find(kind, text, hashOf(kind, text));
    }

    // Where the address at feed position `n` first occurs: `n` unless it repeats an earlier one.
    size_t firstPosition(size_t n) const { return firsts_.empty() ? n : firsts_[n]; }

    // The feed position of the first address of that kind.
    std::optional<size_t> firstOf(AddressKind kind) const {
        return kind == AddressKind::Email ? firstEmail_ : firstIp_;
    }

  private:
    void file(size_t n, uint64_t hash);

    bool isAt(size_t position, AddressKind kind, std::string_view text) const {
        return feed_[position].kind == kind && feed_[position].text == text;
    }

    void noteRepeat(size_t n, size_t first);

    std::span<const Address> feed_;
    PositionTable table_;
    // By feed position, where its address first occurs; empty while no address repeats, as in
    // a feed that its reader has rid of repeats.
    std::vector<uint32_t> firsts_;
    std::optional<size_t> firstEmail_, firstIp_;
};

}  // namespace tarn::rule
