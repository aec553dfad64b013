// SPDX-License-Identifier: Apache-2.0
#include "rule/sender_diff.h"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "rule/document.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

// Reads the sender lists of two rules into one common form and subtracts them in both directions.
// readSenders picks the reader by the rule's layout, and both readers fill a Senders with
// addresses and, for v3, group descriptions. Up to that point the texts are views into the rules'
// trees, so the trees must stay unchanged until the subtraction or senderAddresses copies them
// into strings. The order of the kinds here puts a group's e-mail addresses before its IP ones.
constexpr std::array kKinds = {AddressKind::Email, AddressKind::Ip};

struct AddressView {
    AddressKind kind;
    std::string_view text;
};

// A rule's sender list as the difference sees it. The texts are those of the rule's tree.
struct Senders {
    std::vector<AddressView> addresses;  // in list order, each once
    // Index 0 holds e-mail texts and index 1 IP texts; has and add must agree on this. The same
    // text under both kinds makes two addresses.
    std::array<std::unordered_set<std::string_view>, 2> known;
    std::vector<std::string_view> groups;  // descriptions, in list order

    bool has(const AddressView& address) const {
        return known[address.kind == AddressKind::Email ? 0 : 1].contains(address.text);
    }

    // Only the first insert of a text succeeds, so a repeated address keeps the position where it
    // was first met.
    void add(AddressKind kind, std::string_view text) {
        if (known[kind == AddressKind::Email ? 0 : 1].insert(text).second)
            addresses.push_back({kind, text});
    }
};

// With `managedBy`, only the groups whose "d" is that text.
void readV3(const json::Value& senders, Senders& out,
            std::optional<std::string_view> managedBy = std::nullopt) {
    for (const auto& group : senders.elements()) {
        // Mere presence of "m" or "i" makes a group, even when the member is no list; such a group
        // adds a description but no addresses from that member.
        if (!hasMember(group, v3KeyOf(AddressKind::Email)) &&
            !hasMember(group, v3KeyOf(AddressKind::Ip)))
            continue;
        // A "d" that is missing or no string reads as "", which no managing description is.
        if (managedBy && memberAsString(group, "d") != *managedBy) continue;
        out.groups.push_back(memberAsString(group, "d"));
        for (const auto kind : kKinds) {
            const auto* addresses = memberList(group, v3KeyOf(kind));
            if (addresses == nullptr) continue;
            for (const auto& item : addresses->elements())
                if (item.isString()) out.add(kind, item.text());
        }
    }
}

// Leaves groups empty, so comparing a v3 rule with a legacy one reports every v3 group as back or
// gone. Entries of any other type are passed over.
void readLegacy(const json::Value& senders, Senders& out) {
    for (const auto& entry : senders.elements()) {
        const auto* value = entry.find("value");
        if (value == nullptr || !value->isString()) continue;
        const auto type = memberAsString(entry, "type");
        for (const auto kind : kKinds)
            if (type == legacyTypeOf(kind)) out.add(kind, value->text());
    }
}

Senders readSenders(const json::Value& rule,
                    std::optional<std::string_view> managedBy = std::nullopt) {
    Senders out;
    const auto* senders = findSenderArray(rule);
    if (senders == nullptr) return out;
    // managedBy does not reach the legacy reader, because legacy entries carry no group to filter
    // by: all their addresses are returned.
    if (detectRuleVersion(rule) == RuleLayout::Legacy)
        readLegacy(*senders, out);
    else
        readV3(*senders, out, managedBy);
    return out;
}

std::vector<Address> addressesOnlyIn(const Senders& from, const Senders& other) {
    std::vector<Address> only;
    for (const auto& address : from.addresses)
        if (!other.has(address)) only.push_back({address.kind, std::string(address.text)});
    return only;
}

// The descriptions that `from` has more often than `other`, each as many times as it has more.
std::vector<std::string> groupsOnlyIn(const Senders& from, const Senders& other) {
    std::unordered_map<std::string_view, size_t> spare;
    for (const auto description : other.groups) ++spare[description];
    std::vector<std::string> only;
    for (const auto description : from.groups) {
        // A description that `other` lacks starts at 0 here and is reported at once. With
        // "a","a","b" against a single "a", the first "a" uses up the spare one, and the second
        // "a" and "b" are reported.
        auto& count = spare[description];
        if (count > 0)
            --count;
        else
            only.emplace_back(description);
    }
    return only;
}

}  // namespace

std::vector<Address> senderAddresses(const json::Value& rule,
                                     std::optional<std::string_view> managedBy) {
    const auto senders = readSenders(rule, managedBy);
    std::vector<Address> addresses;
    addresses.reserve(senders.addresses.size());
    for (const auto& address : senders.addresses)
        addresses.push_back({address.kind, std::string(address.text)});
    return addresses;
}

SenderDifference senderDifference(const json::Value& current, const json::Value& restored) {
    const auto now = readSenders(current);
    const auto then = readSenders(restored);
    // The order follows the fields of SenderDifference, back before gone. If current lists x and y
    // and restored lists y and z, z is back and x is gone.
    return {addressesOnlyIn(then, now), addressesOnlyIn(now, then), groupsOnlyIn(then, now),
            groupsOnlyIn(now, then)};
}

}  // namespace tarn::rule
