// SPDX-License-Identifier: Apache-2.0
// The legacy edits for a whole feed at once: every entry is a sender of its own, so a run of adds
// appends the entries not yet there in feed order, and a run of deletes drops every entry that
// one of them names.
#include <optional>

#include "rule/batch_layouts.h"
#include "rule/document.h"
#include "rule/filter.h"
#include "rule/legacy_entries.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

constexpr std::string_view kType = "type";
constexpr std::string_view kValue = "value";

std::optional<AddressKind> kindOfType(std::string_view type) {
    if (type == legacyTypeOf(AddressKind::Email)) return AddressKind::Email;
    if (type == legacyTypeOf(AddressKind::Ip)) return AddressKind::Ip;
    return std::nullopt;
}

// The feed position of the address that the entry stands for, when the feed names it, or
// FeedLookup::kNone.
size_t feedPositionOf(const json::Value& element, const FeedLookup& lookup) {
    if (!element.isObject()) return FeedLookup::kNone;
    const auto kind = kindOfType(memberAsString(element, kType));
    if (!kind) return FeedLookup::kNone;
    return lookup.find(*kind, memberAsString(element, kValue));
}

}  // namespace

Result<bool> addToLegacy(const SenderBatch& batch) {
    std::vector<bool> listed(batch.feed.size());
    if (batch.senders != nullptr)
        for (const auto& element : batch.senders->elements()) {
            const size_t position = feedPositionOf(element, batch.lookup);
            if (position != FeedLookup::kNone) listed[position] = true;
        }
    std::vector<json::Value> added;
    for (size_t n = 0; n < batch.feed.size(); ++n) {
        if (!settleAddOutcome(batch, n, listed)) continue;
        const auto& address = batch.feed[n];
        added.push_back(newSenderEntry(batch.arena, legacyTypeOf(address.kind), address.text));
    }
    if (added.empty()) return false;
    auto list = batch.senders != nullptr ? *batch.senders : json::Value::array();
    for (const auto& entry : added) list.append(batch.arena, entry);
    const auto stored = setSenderArray(batch.rule, batch.arena, list);
    if (!stored) return std::unexpected(stored.error());
    return true;
}

Result<bool> deleteFromLegacy(const SenderBatch& batch) {
    std::vector<bool> found(batch.feed.size());
    auto kept = keptSenders(batch.senders, [&](const json::Value& element) {
        const size_t position = feedPositionOf(element, batch.lookup);
        if (position == FeedLookup::kNone) return true;
        found[position] = true;
        return false;
    });
    const bool deleted = settleDeleteOutcomes(batch, found);
    const auto stored = setSenderArray(batch.rule, batch.arena, kept);
    if (!stored) return std::unexpected(stored.error());
    return deleted || batch.senders == nullptr;
}

}  // namespace tarn::rule
