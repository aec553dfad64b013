// SPDX-License-Identifier: Apache-2.0
#include "rule/address_twins.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/position_table.h"
#include "rule/address_value.h"
#include "rule/document.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {
namespace {

// The values of the chosen feed addresses, filed by hash; the addresses of one value are chained
// behind the first of them.
class TwinFinder {
  public:
    TwinFinder(const FeedIndex& index, std::span<const size_t> positions, size_t limit)
        : index_(index),
          positions_(positions),
          limit_(limit),
          table_(positions.size()),
          values_(positions.size()),
          next_(positions.size(), kEnd),
          members_(positions.size(), 1),
          chosen_(index.feed().size()) {
        for (size_t n = 0; n < positions.size(); ++n) {
            const auto& address = index.feed()[positions[n]];
            chosen_[positions[n]] = true;
            if (!addressValue(address.kind, address.text, values_[n])) continue;
            const auto first = table_.findOrFile(
                hashOf(address.kind, values_[n]), n,
                [&](size_t k) { return kindAt(k) == address.kind && values_[k] == values_[n]; });
            if (!first) continue;
            next_[n] = next_[*first];
            next_[*first] = n;
            ++members_[*first];
        }
    }

    void consider(AddressKind kind, std::string_view text, size_t element,
                  std::optional<std::string_view> description) {
        if (positions_.empty() || !addressValue(kind, text, value_)) return;
        const size_t first = table_.find(hashOf(kind, value_), [&](size_t k) {
            return kindAt(k) == kind && values_[k] == value_;
        });
        if (first == PositionTable::kNone) return;
        // Of one value, at most the one chosen address written exactly as the entry is no twin.
        const size_t exact = index_.find(kind, text);
        twins_.count += members_[first] - (exact != FeedIndex::kNone && chosen_[exact] ? 1 : 0);
        for (size_t k = first; k != kEnd && twins_.named.size() < limit_; k = next_[k]) {
            if (index_.feed()[positions_[k]].text == text) continue;
            auto& twin = twins_.named.emplace_back();
            twin.feedPosition = positions_[k];
            twin.listed.element = element;
            twin.listed.value = text;
            if (description) twin.listed.description = std::string(*description);
        }
    }

    AddressTwins take() { return std::move(twins_); }

  private:
    static constexpr size_t kEnd = SIZE_MAX;

    static uint64_t hashOf(AddressKind kind, std::string_view value) {
        return FeedIndex::hashOf(kind, value);
    }

    AddressKind kindAt(size_t k) const { return index_.feed()[positions_[k]].kind; }

    const FeedIndex& index_;
    std::span<const size_t> positions_;
    size_t limit_;
    PositionTable table_;
    std::vector<std::string> values_;  // by chosen address; empty for one without a value
    std::vector<size_t> next_;         // the next chosen address of the same value
    std::vector<size_t> members_;      // at the first of a value: how many share it
    std::vector<bool> chosen_;         // by feed position
    std::string value_;                // of the entry looked at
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
