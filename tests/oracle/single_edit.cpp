// SPDX-License-Identifier: Apache-2.0
#include "single_edit.h"

#include <algorithm>

#include "rule/document.h"
#include "rule/filter.h"
#include "rule/legacy_entries.h"
#include "rule/members.h"
#include "rule/target_tables.h"
#include "rule/v3_groups.h"

namespace tarn::rule {

namespace {

// Edits the sender array of a rule for one address, in the v3 layout, where groups list addresses,
// and in the legacy layout, where an entry holds one type and value. Both entry points fetch the
// array with getSenderArray, return its error before any edit, and branch on the action. Adding
// stops early when the address is already there; deleting filters the array with keptSenders. A
// rebuilt array goes back into the rule through setSenderArray, whose status is the result.
bool listsAddress(const json::Value* senders, const std::string& key, const std::string& address) {
    if (senders == nullptr) return false;
    for (const auto& group : senders->elements()) {
        const auto* addresses = memberList(group, key);
        if (addresses == nullptr) continue;
        if (std::ranges::any_of(addresses->elements(),
                                [&](const auto& item) { return isAddress(item, address); }))
            return true;
    }
    return false;
}

Status addAddress(json::Value& rule, json::Arena& arena, json::Value* senders,
                  const std::string& key, const std::string& address, const std::string& desc,
                  bool descFlag) {
    // An address listed in any group ends the add, even when desc names a different group.
    if (listsAddress(senders, key, address)) return {};
    if (auto* group = chooseSenderGroup(senders, key, desc, descFlag)) {
        auto* addresses = memberList(*group, key);
        // The chosen group may have no list of this kind yet, for example when it lists only the
        // other kind; it gets an empty one first.
        if (addresses == nullptr) addresses = &group->set(arena, key, json::Value::array());
        addresses->append(arena, json::Value::string(arena, address));
        return {};
    }
    // No group was chosen, so a new one is appended, to an empty array when senders is null.
    auto list = senders != nullptr ? *senders : json::Value::array();
    list.append(arena, newSenderGroup(arena, key, address, desc, descFlag));
    return setSenderArray(rule, arena, list);
}

// Removes every string equal to the address; other items keep their order.
void removeAddress(json::Value& addresses, const std::string& address) {
    auto items = addresses.elements();
    // remove_if moves the kept items to the front and returns the leftover tail, so kept.begin()
    // marks where the kept items end. Removing x from [a, x, b, x] leaves a and b in front, and
    // the array is cut to 2.
    const auto kept = std::ranges::remove_if(
        items, [&](const json::Value& item) { return isAddress(item, address); });
    addresses.truncate(static_cast<size_t>(kept.begin() - items.begin()));
}

// Whether the group stays in the sender list after its list of the kind was filtered.
// A group left without addresses of the edited kind goes, unless it still lists addresses of
// the other kind: those must not be lost, so the group stays without the emptied member.
bool keepGroup(json::Value& group, const json::Value& addresses, AddressKind kind) {
    if (!addresses.empty()) return true;
    // A list that was already empty before the delete comes here too, so such a group can go
    // although it never listed the address.
    const auto* others = memberList(group, v3KeyOf(otherKind(kind)));
    if (others == nullptr || others->empty()) return false;
    group.erase(v3KeyOf(kind));
    return true;
}

Status deleteAddress(json::Value& rule, json::Arena& arena, json::Value* senders, AddressKind kind,
                     const std::string& address) {
    const auto& key = v3KeyOf(kind);
    auto kept = keptSenders(senders, [&](json::Value& element) {
        auto* addresses = memberList(element, key);
        // A group without a list of this kind is not touched by the delete.
        if (addresses == nullptr) return true;
        removeAddress(*addresses, address);
        return keepGroup(element, *addresses, kind);
    });
    return setSenderArray(rule, arena, kept);
}

}  // namespace

Status modifyRuleV3(json::Value& rule, json::Arena& arena, AddressKind kind,
                    const std::string& address, EditAction action, const std::string& desc,
                    bool descFlag) {
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    if (action == EditAction::Add)
        return addAddress(rule, arena, *senders, v3KeyOf(kind), address, desc, descFlag);
    return deleteAddress(rule, arena, *senders, kind, address);
}

namespace {

constexpr std::string_view kType = "type";
constexpr std::string_view kValue = "value";

// The address is tested first: it tells most entries apart, so their type is not looked up.
bool isEntry(const json::Value& element, const std::string& type, const std::string& address) {
    return memberAsString(element, kValue) == address && memberAsString(element, kType) == type;
}

Status addEntry(json::Value& rule, json::Arena& arena, json::Value* senders,
                const std::string& type, const std::string& address) {
    // Type and value must both match: the same address under the other type does not count as
    // present.
    if (senders != nullptr && std::ranges::any_of(senders->elements(), [&](const auto& e) {
            return isEntry(e, type, address);
        }))
        return {};
    auto list = senders != nullptr ? *senders : json::Value::array();
    list.append(arena, newSenderEntry(arena, type, address));
    return setSenderArray(rule, arena, list);
}

Status deleteEntry(json::Value& rule, json::Arena& arena, json::Value* senders,
                   const std::string& type, const std::string& address) {
    // The predicate rejects every matching entry, so duplicates of the address go together.
    auto kept = keptSenders(
        senders, [&](const json::Value& element) { return !isEntry(element, type, address); });
    return setSenderArray(rule, arena, kept);
}

}  // namespace

Status modifyRuleLegacy(json::Value& rule, json::Arena& arena, AddressKind kind,
                        const std::string& address, EditAction action, const std::string& /*desc*/,
                        bool descFlag, std::ostream& warnings) {
    // Printed before the array is read, so the warning appears for both actions and even when the
    // edit then fails.
    if (descFlag) printLegacyDescriptionWarning(warnings);
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    const auto& type = legacyTypeOf(kind);
    if (action == EditAction::Add) return addEntry(rule, arena, *senders, type, address);
    return deleteEntry(rule, arena, *senders, type, address);
}

}  // namespace tarn::rule
