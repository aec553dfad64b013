// SPDX-License-Identifier: Apache-2.0
#include "rule/managed_groups.h"

#include <algorithm>
#include <array>

#include "rule/document.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {
namespace {

// Takes addresses out of the sender groups chosen by their "d", and drops the groups which that
// empties. removeFromManagedGroups narrows the choice to one description and hands over to
// removeFromGroups, which walks the sender list once. For each chosen group, prune filters the
// lists in place and listsSomething then decides whether the group stays. One Removal is filled
// along the way, and the kept elements are stored at the end.
constexpr std::array kKinds = {AddressKind::Email, AddressKind::Ip};

// An item that is no string counts as well: prune cannot take it, so it keeps its group alive.
bool listsSomething(const json::Value& group) {
    return std::ranges::any_of(kKinds, [&](AddressKind kind) {
        const auto* items = memberList(group, v3KeyOf(kind));
        return items != nullptr && !items->empty();
    });
}

// Takes the picked strings out of the group's lists, in place, noting them in order; tells
// whether it took any.
bool prune(json::Value& group, std::string_view desc, Removal& removal,
           const RemovesFrom& removes) {
    // The removal is shared by all groups, so only its growth during this call tells whether this
    // group lost anything.
    const size_t before = removal.addresses.size();
    for (const auto kind : kKinds) {
        auto* items = memberList(group, v3KeyOf(kind));
        if (items == nullptr) continue;
        auto elements = items->elements();
        size_t kept = 0;
        for (auto& item : elements) {
            if (item.isString() && removes(desc, kind, item.text())) {
                removal.addresses.push_back({kind, std::string(item.text())});
                continue;
            }
            // Kept items slide down over the taken ones: taking "b" from ["a","b","c"] writes "c"
            // to index 1, and truncate(2) cuts the leftover.
            elements[kept++] = item;
        }
        items->truncate(kept);
    }
    return removal.addresses.size() > before;
}

}  // namespace

Result<Removal> removeFromManagedGroups(
    json::Value& rule, json::Arena& arena, std::string_view desc,
    const std::function<bool(AddressKind kind, std::string_view text)>& removes) {
    return removeFromGroups(
        rule, arena, [&](std::string_view d) { return d == desc; },
        [&](std::string_view, AddressKind kind, std::string_view text) {
            return removes(kind, text);
        });
}

Result<Removal> removeFromGroups(json::Value& rule, json::Arena& arena, const PicksGroup& picks,
                                 const RemovesFrom& removes) {
    Removal removal;
    // Returning here keeps setSenderArray from running on a rule that has no sender list.
    if (findSenderArray(rule) == nullptr) return removal;
    auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    size_t position = 0;
    auto kept = keptSenders(*senders, [&](json::Value& element) {
        // Counted before any test, so the positions noted for removed groups start at 1 and
        // include the elements that stay.
        ++position;
        const auto* d = element.isObject() ? element.find("d") : nullptr;
        if (d == nullptr || !d->isString() || !picks(d->text())) return true;
        const auto desc = d->text();
        // A group goes when the removal took its last address; one that was empty before stays,
        // so that a feed of what the groups list changes nothing.
        if (!prune(element, desc, removal, removes) || listsSomething(element)) return true;
        removal.groups.push_back({position, std::string(desc)});
        return false;
    });
    if (auto stored = setSenderArray(rule, arena, kept); !stored)
        return std::unexpected(stored.error());
    return removal;
}

}  // namespace tarn::rule
