/*
 * Indexes a feed once, in one table per address kind, so that later lookups by text need no walk
 * over the feed.
 */
#include "rule/feed_lookup.h"

namespace tarn::rule {

FeedLookup::FeedLookup(std::span<const Address> feed) {
    for (size_t n = 0; n < feed.size(); ++n) {
        // try_emplace leaves an existing key alone: for the feed a, b, a of one kind, a keeps
        // position 0.
        const bool email = feed[n].kind == AddressKind::Email;
        (email ? emails_ : ips_).try_emplace(feed[n].text, n);
        auto& first = email ? firstEmail_ : firstIp_;
        // Tests whether a position is set, not its value, so position 0 is kept.
        if (!first) first = n;
    }
}

std::optional<size_t> FeedLookup::find(AddressKind kind, std::string_view text) const {
    const auto& positions = positionsOf(kind);
    const auto found = positions.find(text);
    if (found == positions.end()) return std::nullopt;
    return found->second;
}

std::optional<size_t> FeedLookup::firstOf(AddressKind kind) const {
    return kind == AddressKind::Email ? firstEmail_ : firstIp_;
}

const FeedLookup::Positions& FeedLookup::positionsOf(AddressKind kind) const {
    return kind == AddressKind::Email ? emails_ : ips_;
}

}  // namespace tarn::rule
