// SPDX-License-Identifier: Apache-2.0
#include "rule/feed_index.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tarn::rule {

// The addresses are hashed and their slots fetched a few ahead of filing them.
FeedIndex::FeedIndex(std::span<const Address> feed) : feed_(feed), table_(feed.size()) {
    std::array<uint64_t, PositionTable::kAhead> hashes;
    for (size_t start = 0; start < feed.size(); start += hashes.size()) {
        // The last round may be shorter, so only the first `count` hashes are valid in it.
        const size_t count = std::min(hashes.size(), feed.size() - start);
        for (size_t k = 0; k < count; ++k) {
            hashes[k] = hashOf(feed[start + k].kind, feed[start + k].text);
            table_.prefetch(hashes[k]);
        }
        for (size_t k = 0; k < count; ++k) file(start + k, hashes[k]);
    }
}

void FeedIndex::file(size_t n, uint64_t hash) {
    const auto& address = feed_[n];
    // Gives the earlier position when the address is already filed, else files `n`. Comparing kind
    // and text keeps apart different addresses that share a hash.
    const auto first = table_.findOrFile(
        hash, n, [&](size_t position) { return isAt(position, address.kind, address.text); });
    if (first) noteRepeat(n, *first);
    auto& firstOfKind = address.kind == AddressKind::Email ? firstEmail_ : firstIp_;
    // Positions are filed in ascending order, so the first one set is the lowest.
    if (!firstOfKind) firstOfKind = n;
}

void FeedIndex::noteRepeat(size_t n, size_t first) {
    // Built at the first repeat, with each position standing for itself. For a feed a, b, a it
    // starts as 0, 1, 2 and becomes 0, 1, 0.
    if (firsts_.empty()) {
        firsts_.resize(feed_.size());
        std::iota(firsts_.begin(), firsts_.end(), uint32_t{0});
    }
    firsts_[n] = static_cast<uint32_t>(first);
}

}  // namespace tarn::rule
