// SPDX-License-Identifier: Apache-2.0
#include "rule/feed_lookup.h"

namespace tarn::rule {

// Selects the addresses that take part in an edit: the whole feed, marked by an empty included_,
// or just the given positions.
FeedLookup::FeedLookup(const FeedIndex& index)
    : index_(index),
      firstEmail_(index.firstOf(AddressKind::Email)),
      firstIp_(index.firstOf(AddressKind::Ip)) {}

FeedLookup::FeedLookup(const FeedIndex& index, std::span<const size_t> positions)
    : index_(index), included_(index.feed().size()) {
    for (const auto n : positions) {
        included_[n] = true;
        auto& first = index.feed()[n].kind == AddressKind::Email ? firstEmail_ : firstIp_;
        // The positions ascend, so the first one seen is the lowest.
        if (!first) first = n;
    }
}

}  // namespace tarn::rule
