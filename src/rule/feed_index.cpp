#include "rule/feed_index.h"

#include <numeric>

namespace tarn::rule {

FeedIndex::FeedIndex(std::span<const Address> feed) : feed_(feed), table_(feed.size()) {
    for (size_t n = 0; n < feed.size(); ++n) {
        const auto& address = feed[n];
        const auto first = table_.findOrFile(
            hashOf(address.kind, address.text), n,
            [&](size_t position) { return isAt(position, address.kind, address.text); });
        if (first) noteRepeat(n, *first);
        auto& firstOfKind = address.kind == AddressKind::Email ? firstEmail_ : firstIp_;
        if (!firstOfKind) firstOfKind = n;
    }
}

void FeedIndex::noteRepeat(size_t n, size_t first) {
    if (firsts_.empty()) {
        firsts_.resize(feed_.size());
        std::iota(firsts_.begin(), firsts_.end(), uint32_t{0});
    }
    firsts_[n] = static_cast<uint32_t>(first);
}

}  // namespace tarn::rule
