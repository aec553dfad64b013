// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rule/address.h"
#include "rule/feed_index.h"

namespace tarn::rule {

// The addresses of a feed that one batch edit works with: the whole feed, or some of its
// positions, found through the feed's index. An address of the feed left out is, to the edit, one
// that the feed does not name. The index must outlive the lookup.
class FeedLookup {
  public:
    // The whole feed.
    explicit FeedLookup(const FeedIndex& index);

    // The addresses at `positions`, ascending, each where its address first occurs in the feed
    // (as the addresses that an edit changed are).
    FeedLookup(const FeedIndex& index, std::span<const size_t> positions);

    std::span<const Address> feed() const { return index_.feed(); }

    // Whether the address at feed position `n` takes part.
    bool includes(size_t n) const { return included_.empty() || included_[n]; }

    // Whether no address takes part.
    bool empty() const { return !firstEmail_ && !firstIp_; }

    // What find gives for an address that takes no part or that the feed does not hold.
    static constexpr size_t kNone = FeedIndex::kNone;

    // The feed position where the address first occurs when it takes part, or kNone.
    size_t find(AddressKind kind, std::string_view text) const {
        return find(kind, text, FeedIndex::hashOf(kind, text));
    }

    // The same for an address whose FeedIndex::hashOf is at hand, its slot perhaps prefetched.
    size_t find(AddressKind kind, std::string_view text, uint64_t hash) const {
        const size_t position = index_.find(kind, text, hash);
        return position != kNone && includes(position) ? position : kNone;
    }

    // See FeedIndex::prefetch.
    void prefetch(uint64_t hash) const { index_.prefetch(hash); }
    bool outgrowsCache() const { return index_.outgrowsCache(); }

    // Where the address at feed position `n` first occurs.
    size_t firstPosition(size_t n) const { return index_.firstPosition(n); }

    // The feed position of the first address of that kind that takes part.
    std::optional<size_t> firstOf(AddressKind kind) const {
        return kind == AddressKind::Email ? firstEmail_ : firstIp_;
    }

  private:
    const FeedIndex& index_;
    std::vector<bool> included_;  // by feed position; empty for the whole feed
    std::optional<size_t> firstEmail_, firstIp_;
};

// Lookups made a few ahead of their answers (see PositionTable): add hashes an address and starts
// fetching its slot, and after every PositionTable::kAhead addresses, and at flush, `found` is
// called with the feed position (or FeedLookup::kNone) of each, in the order they were added.
// The texts must stay where they are until then.
template <class Found>
class LookupsAhead {
  public:
    LookupsAhead(const FeedLookup& lookup, Found found)
        : lookup_(lookup), found_(std::move(found)) {}

    void add(AddressKind kind, std::string_view text) {
        const uint64_t hash = FeedIndex::hashOf(kind, text);
        lookup_.prefetch(hash);
        pending_[count_++] = {kind, text, hash};
        if (count_ == pending_.size()) flush();
    }

    void flush() {
        for (const auto& address : std::span(pending_).first(count_))
            found_(lookup_.find(address.kind, address.text, address.hash));
        count_ = 0;
    }

  private:
    struct Pending {
        AddressKind kind;
        std::string_view text;
        uint64_t hash;
    };

    const FeedLookup& lookup_;
    Found found_;
    std::array<Pending, PositionTable::kAhead> pending_{};
    size_t count_ = 0;
};

}  // namespace tarn::rule
