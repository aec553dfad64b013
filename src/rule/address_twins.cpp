// SPDX-License-Identifier: Apache-2.0
#include "rule/address_twins.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/position_table.h"
#include "rule/address_value.h"
#include "rule/document.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {
namespace {

// Feed addresses filed by value, those of one value chained behind the first of them.
class ValueChains {
  public:
    static constexpr size_t kNone = PositionTable::kNone;

    ValueChains(const FeedIndex& index, std::vector<size_t> positions)
        : index_(index),
          positions_(std::move(positions)),
          table_(positions_.size()),
          ends_(positions_.size()),
          next_(positions_.size(), kEnd),
          members_(positions_.size(), 1) {
        std::string scratch;
        for (size_t n = 0; n < positions_.size(); ++n) {
            const auto& address = index.feed()[positions_[n]];
            const auto value = addressValue(address.kind, address.text, scratch);
            values_ += value;
            ends_[n] = values_.size();
            if (value.empty()) continue;
            const auto first = table_.findOrFile(hashOf(address.kind, value), n, [&](size_t k) {
                return kindAt(k) == address.kind && valueAt(k) == value;
            });
            if (!first) continue;
            next_[n] = next_[*first];
            next_[*first] = static_cast<uint32_t>(n);
            ++members_[*first];
        }
    }

    bool empty() const { return positions_.empty(); }

    // The first of the addresses of the value, or kNone.
    size_t find(AddressKind kind, std::string_view value) const {
        if (empty()) return kNone;
        return table_.find(hashOf(kind, value),
                           [&](size_t k) { return kindAt(k) == kind && valueAt(k) == value; });
    }

    size_t members(size_t first) const { return members_[first]; }
    size_t next(size_t k) const { return next_[k] == kEnd ? kNone : next_[k]; }
    size_t position(size_t k) const { return positions_[k]; }

  private:
    // Feed addresses are fewer than PositionTable::kMaxPositions, so 32 bits number them.
    static constexpr uint32_t kEnd = UINT32_MAX;

    static uint64_t hashOf(AddressKind kind, std::string_view value) {
        return FeedIndex::hashOf(kind, value);
    }

    AddressKind kindAt(size_t k) const { return index_.feed()[positions_[k]].kind; }

    std::string_view valueAt(size_t k) const {
        const size_t start = k == 0 ? 0 : ends_[k - 1];
        return std::string_view(values_).substr(start, ends_[k] - start);
    }

    const FeedIndex& index_;
    std::vector<size_t> positions_;  // feed positions
    PositionTable table_;
    // The values one after another, in one allocation rather than one each, and where each
    // ends; an address without a value has an empty one.
    std::string values_;
    std::vector<size_t> ends_;
    std::vector<uint32_t> next_;     // the next address of the same value
    std::vector<uint32_t> members_;  // at the first of a value: how many share it
};

// Of two forms of one value at most one is canonical (isCanonicalForm), so an entry in that form
// can only be a twin of a chosen address that is not: those few are filed at once, and the
// entries in their canonical form, nearly all of a rule, are looked up among them alone (or not
// at all when there are none). Every chosen address is filed only when an entry in another form
// comes up, which may be a twin of any of them.
class TwinFinder {
  public:
    TwinFinder(const FeedIndex& index, std::span<const size_t> positions, size_t limit)
        : index_(index),
          positions_(positions),
          limit_(limit),
          chosen_(index.feed().size()),
          odd_(index, oddPositions(index, positions)) {
        for (const size_t n : positions) chosen_[n] = true;
    }

    void consider(AddressKind kind, std::string_view text, size_t element,
                  std::optional<std::string_view> description) {
        const bool canonical = isCanonicalForm(kind, text);
        if (positions_.empty() || (canonical && odd_.empty())) return;
        const auto value = addressValue(kind, text, scratch_);
        if (value.empty()) return;
        if (canonical) {
            // No address of odd_ is in the canonical form, so none is this entry.
            record(odd_, odd_.find(kind, value), 0, text, element, description);
            return;
        }
        if (!all_) all_.emplace(index_, std::vector<size_t>(positions_.begin(), positions_.end()));
        const size_t exact = index_.find(kind, text);
        const size_t itself = exact != FeedIndex::kNone && chosen_[exact] ? 1 : 0;
        record(*all_, all_->find(kind, value), itself, text, element, description);
    }

    AddressTwins take() { return std::move(twins_); }

  private:
    static std::vector<size_t> oddPositions(const FeedIndex& index,
                                            std::span<const size_t> positions) {
        std::vector<size_t> odd;
        for (const size_t n : positions)
            if (!isCanonicalForm(index.feed()[n].kind, index.feed()[n].text)) odd.push_back(n);
        return odd;
    }

    // The twins of the entry among the chain from `first`, of which `itself` (0 or 1) is the
    // entry's own text.
    void record(const ValueChains& chains, size_t first, size_t itself, std::string_view text,
                size_t element, std::optional<std::string_view> description) {
        if (first == ValueChains::kNone) return;
        twins_.count += chains.members(first) - itself;
        for (size_t k = first; k != ValueChains::kNone && twins_.named.size() < limit_;
             k = chains.next(k)) {
            if (index_.feed()[chains.position(k)].text == text) continue;
            auto& twin = twins_.named.emplace_back();
            twin.feedPosition = chains.position(k);
            twin.listed.element = element;
            twin.listed.value = text;
            if (description) twin.listed.description = std::string(*description);
        }
    }

    const FeedIndex& index_;
    std::span<const size_t> positions_;
    size_t limit_;
    std::vector<bool> chosen_;  // by feed position
    ValueChains odd_;           // the chosen addresses not in the canonical form
    std::optional<ValueChains> all_;
    std::string scratch_;  // a value being looked at, when not its own text
    AddressTwins twins_;
};

std::optional<std::string_view> descriptionOf(const json::Value& group) {
    const auto* d = group.find("d");
    if (d == nullptr || !d->isString()) return std::nullopt;
    return d->text();
}

void walkV3(const json::Value& senders, TwinFinder& finder) {
    const auto groups = senders.elements();
    for (size_t n = 0; n < groups.size(); ++n) {
        const auto description = descriptionOf(groups[n]);
        for (const auto kind : {AddressKind::Email, AddressKind::Ip}) {
            const auto* list = memberList(groups[n], v3KeyOf(kind));
            if (list == nullptr) continue;
            for (const auto& item : list->elements())
                if (item.isString()) finder.consider(kind, item.text(), n, description);
        }
    }
}

void walkLegacy(const json::Value& senders, TwinFinder& finder) {
    const auto entries = senders.elements();
    for (size_t n = 0; n < entries.size(); ++n) {
        if (!entries[n].isObject()) continue;
        const auto type = memberAsString(entries[n], "type");
        for (const auto kind : {AddressKind::Email, AddressKind::Ip})
            if (type == legacyTypeOf(kind))
                finder.consider(kind, memberAsString(entries[n], "value"), n, std::nullopt);
    }
}

}  // namespace

AddressTwins findTwins(const json::Value& rule, const FeedIndex& index,
                       std::span<const size_t> positions, size_t limit) {
    TwinFinder finder(index, positions, limit);
    const auto* senders = findSenderArray(rule);
    if (senders != nullptr) {
        if (detectRuleVersion(rule) == RuleLayout::Legacy)
            walkLegacy(*senders, finder);
        else
            walkV3(*senders, finder);
    }
    return finder.take();
}

}  // namespace tarn::rule
