/*
 * Edits the sender groups of a v3 rule for one address, adding it or deleting it. An add first
 * looks for the address in every group and ends with the rule unchanged if it is found; otherwise
 * it extends the group chosen by key and description, or appends a new one. A delete filters the
 * address out of each group's list of that kind and lets go of groups left with nothing to match.
 * A list with groups added or dropped goes back into the rule through setSenderArray, while an add
 * to an existing group works in place.
 */
#include "rule/v3_edit.h"

#include <algorithm>

#include "rule/document.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

constexpr std::string_view kDescription = "d";
constexpr std::string_view kDefaultDescription = "Added by script";

}  // namespace

json::Value* chooseSenderGroup(json::Value* senders, const std::string& key,
                               const std::string& desc, bool descFlag) {
    if (senders == nullptr) return nullptr;
    for (auto& group : senders->elements()) {
        // The key is required even when the description matches, so an add never gives a group a
        // kind of address it did not have.
        if (!hasMember(group, key)) continue;
        if (descFlag && memberAsString(group, kDescription) != desc) continue;
        return &group;
    }
    return nullptr;
}

json::Value newSenderGroup(json::Arena& arena, const std::string& key, const std::string& address,
                           const std::string& desc, bool descFlag) {
    auto group = json::Value::object();
    // The default text can be borrowed because a string literal lives as long as the program; desc
    // belongs to the caller, so its value is made through the arena.
    group.set(arena, kDescription,
              descFlag ? json::Value::string(arena, desc)
                       : json::Value::borrowedString(kDefaultDescription));
    auto addresses = json::Value::array();
    addresses.append(arena, json::Value::string(arena, address));
    group.set(arena, key, addresses);
    return group;
}

namespace {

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
    // This looks at all groups, whatever their description: an address already listed under
    // another description makes the add a successful no-op, not a second entry.
    if (listsAddress(senders, key, address)) return {};
    if (auto* group = chooseSenderGroup(senders, key, desc, descFlag)) {
        auto* addresses = memberList(*group, key);
        // The chosen group has the key, but its value may not be usable as a list; an empty list
        // then takes its place before the append.
        if (addresses == nullptr) addresses = &group->set(arena, key, json::Value::array());
        addresses->append(arena, json::Value::string(arena, address));
        return {};
    }
    // A rule without a sender list gets a fresh one here, which becomes part of the rule only
    // through setSenderArray.
    auto list = senders != nullptr ? *senders : json::Value::array();
    list.append(arena, newSenderGroup(arena, key, address, desc, descFlag));
    return setSenderArray(rule, arena, list);
}

// Removes every string equal to the address; other items keep their order.
void removeAddress(json::Value& addresses, const std::string& address) {
    auto items = addresses.elements();
    // remove_if moves the surviving items to the front and returns the leftover tail, so the start
    // of that tail is the new length. For [a, b, a, c] and address a, the front becomes b, c and
    // the list is cut to 2.
    const auto kept = std::ranges::remove_if(
        items, [&](const json::Value& item) { return isAddress(item, address); });
    addresses.truncate(static_cast<size_t>(kept.begin() - items.begin()));
}

// Whether the group stays in the sender list after its list of the kind was filtered.
// A group left without addresses of the edited kind goes, unless it still lists addresses of
// the other kind: those must not be lost, so the group stays without the emptied member.
bool keepGroup(json::Value& group, const json::Value& addresses, AddressKind kind) {
    if (!addresses.empty()) return true;
    const auto* others = memberList(group, v3KeyOf(otherKind(kind)));
    if (others == nullptr || others->empty()) return false;
    // The erase comes last because addresses refers to the very member that it removes.
    group.erase(v3KeyOf(kind));
    return true;
}

Status deleteAddress(json::Value& rule, json::Arena& arena, json::Value* senders, AddressKind kind,
                     const std::string& address) {
    const auto& key = v3KeyOf(kind);
    auto kept = keptSenders(senders, [&](json::Value& element) {
        auto* addresses = memberList(element, key);
        // A group without a list of this kind is none of this delete's business and stays as it
        // is.
        if (addresses == nullptr) return true;
        // Filtering must come before keepGroup, which judges the group by what is left in the
        // list.
        removeAddress(*addresses, address);
        return keepGroup(element, *addresses, kind);
    });
    return setSenderArray(rule, arena, kept);
}

}  // namespace

Status modifyRuleV3(json::Value& rule, json::Arena& arena, AddressKind kind,
                    const std::string& address, EditAction action, const std::string& desc,
                    bool descFlag) {
    // Success may still carry a null pointer, meaning no sender list; both branches are handed it
    // as it is.
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    if (action == EditAction::Add)
        return addAddress(rule, arena, *senders, v3KeyOf(kind), address, desc, descFlag);
    return deleteAddress(rule, arena, *senders, kind, address);
}

}  // namespace tarn::rule
