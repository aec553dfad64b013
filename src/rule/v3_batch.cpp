// SPDX-License-Identifier: Apache-2.0
// The v3 edits for a whole feed at once. A sequence of single adds files every new address of a
// kind under the same group (the one the first add chooses or creates), and a sequence of single
// deletes filters every list and settles each group's fate at the step that empties one of its
// lists; both are worked out here in one walk over the sender list.
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "rule/batch_layouts.h"
#include "rule/document.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"
#include "rule/v3_groups.h"

namespace tarn::rule {

namespace {

constexpr std::array kKinds = {AddressKind::Email, AddressKind::Ip};

size_t kindIndex(AddressKind kind) { return kind == AddressKind::Email ? 0 : 1; }

// The kind of the addresses that a group member of that name lists, if it is one of the lists.
std::optional<AddressKind> listKindOf(std::string_view name) {
    for (const auto kind : kKinds)
        if (name == v3KeyOf(kind)) return kind;
    return std::nullopt;
}

// Marks the feed positions of the addresses that the rule lists, as the add's duplicate scan
// would find them. Each group's members are walked once (a member is named once), and the lists
// of a kind that the feed has none of are passed over. Through an index that outgrows the cache
// the lookups run ahead of the marks, across groups, so that several wait on memory at once; a
// smaller index answers at once, and looking ahead would only slow the walk.
std::vector<bool> listedInRule(const SenderBatch& batch) {
    std::vector<bool> listed(batch.feed.size());
    if (batch.senders == nullptr) return listed;
    const auto mark = [&](size_t position) {
        if (position != FeedLookup::kNone) listed[position] = true;
    };
    const bool ahead = batch.lookup.outgrowsCache();
    LookupsAhead lookups(batch.lookup, mark);
    for (const auto& group : batch.senders->elements()) {
        if (batch.listedIn != nullptr && !(*batch.listedIn)(group)) continue;
        for (const auto& member : group.members()) {
            const auto kind = listKindOf(member.name());
            if (!kind || !member.value.isArray() || !batch.lookup.firstOf(*kind)) continue;
            for (const auto& item : member.value.elements()) {
                if (!item.isString()) continue;
                if (ahead)
                    lookups.add(*kind, item.text());
                else
                    mark(batch.lookup.find(*kind, item.text()));
            }
        }
    }
    lookups.flush();
    return listed;
}

void appendTo(json::Arena& arena, json::Value& group, const std::string& key,
              const std::string& address) {
    auto* addresses = memberList(group, key);
    if (addresses == nullptr) addresses = &group.set(arena, key, json::Value::array());
    addresses->append(arena, json::Value::string(arena, address));
}

}  // namespace

// Runs of adds file each kind under one group: the group the first add of that kind chooses,
// or the one it creates, which every later add of the kind chooses again. The sender list
// neither grows nor moves while the addresses go in; created groups wait aside (at most one
// per kind, so they never move either) and are appended in the order they were created.
Result<bool> addToV3(const SenderBatch& batch, const std::string& desc, bool descFlag) {
    auto listed = listedInRule(batch);
    std::array<json::Value*, 2> target = {
        chooseSenderGroup(batch.senders, v3KeyOf(AddressKind::Email), desc, descFlag),
        chooseSenderGroup(batch.senders, v3KeyOf(AddressKind::Ip), desc, descFlag)};
    std::vector<json::Value> created;
    created.reserve(kKinds.size());
    bool changed = false;
    for (size_t n = 0; n < batch.feed.size(); ++n) {
        if (!settleAddOutcome(batch, n, listed)) continue;
        const auto& address = batch.feed[n];
        changed = true;
        const auto& key = v3KeyOf(address.kind);
        auto*& group = target[kindIndex(address.kind)];
        if (group != nullptr) {
            appendTo(batch.arena, *group, key, address.text);
        } else {
            created.push_back(newSenderGroup(batch.arena, key, address.text, desc, descFlag));
            group = &created.back();
        }
    }
    if (created.empty()) return changed;
    auto list = batch.senders != nullptr ? *batch.senders : json::Value::array();
    for (const auto& group : created) list.append(batch.arena, group);
    const auto stored = setSenderArray(batch.rule, batch.arena, list);
    if (!stored) return std::unexpected(stored.error());
    return true;
}

namespace {

// One of a group's two address lists as the deletes meet it.
struct ListFate {
    json::Value* list = nullptr;  // null when the member is missing or not a list
    bool empties = false;         // whether some delete of the feed leaves it empty
    bool loses = false;           // whether a delete removes any of its items
};

// A list is left empty by the delete of its last remaining address, or, when it holds none to
// begin with, by the first delete of its kind; never while it holds an item that no delete of
// the feed removes. Which step that is does not matter (see settleGroup). Marks the feed
// positions of the addresses it holds.
ListFate fateOf(json::Value& group, AddressKind kind, const FeedLookup& lookup,
                std::vector<bool>& found) {
    ListFate fate{memberList(group, v3KeyOf(kind))};
    if (fate.list == nullptr || !lookup.firstOf(kind)) return fate;
    fate.empties = true;
    LookupsAhead lookups(lookup, [&](size_t position) {
        if (position == FeedLookup::kNone) {
            fate.empties = false;
            return;
        }
        found[position] = true;
        fate.loses = true;
    });
    for (const auto& item : fate.list->elements()) {
        if (item.isString())
            lookups.add(kind, item.text());
        else
            fate.empties = false;
    }
    lookups.flush();
    return fate;
}

void filterList(const ListFate& fate, AddressKind kind, const FeedLookup& lookup) {
    if (fate.list == nullptr || !fate.loses) return;
    auto items = fate.list->elements();
    const auto kept = std::ranges::remove_if(items, [&](const json::Value& item) {
        return item.isString() && lookup.find(kind, item.text()) != FeedLookup::kNone;
    });
    fate.list->truncate(static_cast<size_t>(kept.begin() - items.begin()));
}

// Whether the group stays after all the deletes. At the step that empties one of its lists the
// group goes, unless its other list still holds an item then: the emptied member goes instead,
// and the group goes when a later step empties the other list too. So a group whose lists
// both empty goes, whichever empties first; a group with one list that empties goes unless
// its other list, which no delete empties, holds an item; a list that never empties keeps its
// group, filtered.
bool settleGroup(json::Value& group, const FeedLookup& lookup, std::vector<bool>& found,
                 bool& changed) {
    auto email = fateOf(group, AddressKind::Email, lookup, found);
    auto ip = fateOf(group, AddressKind::Ip, lookup, found);
    changed = changed || email.loses || ip.loses;
    if (email.empties || ip.empties) {
        changed = true;
        if (email.empties && ip.empties) return false;
        const auto emptiedKind = email.empties ? AddressKind::Email : AddressKind::Ip;
        auto& emptied = email.empties ? email : ip;
        auto& other = email.empties ? ip : email;
        if (other.list == nullptr || other.list->empty()) return false;
        group.erase(v3KeyOf(emptiedKind));
        emptied.list = nullptr;
        // Erasing moves the members after the erased one: the other list is found anew.
        other.list = memberList(group, v3KeyOf(otherKind(emptiedKind)));
    }
    filterList(email, AddressKind::Email, lookup);
    filterList(ip, AddressKind::Ip, lookup);
    return true;
}

}  // namespace

Result<bool> deleteFromV3(const SenderBatch& batch) {
    std::vector<bool> found(batch.feed.size());
    bool changed = batch.senders == nullptr;
    size_t position = 0;
    auto kept = keptSenders(batch.senders, [&](json::Value& element) {
        ++position;
        if (settleGroup(element, batch.lookup, found, changed)) return true;
        batch.groupsRemoved.push_back({position, std::string(memberAsString(element, "d"))});
        return false;
    });
    settleDeleteOutcomes(batch, found);
    const auto stored = setSenderArray(batch.rule, batch.arena, kept);
    if (!stored) return std::unexpected(stored.error());
    return changed;
}

}  // namespace tarn::rule
