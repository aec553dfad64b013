// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/sender_counts.h"

#include "rule/address.h"
#include "rule/end_marker.h"
#include "rule/members.h"
#include "rule/target_tables.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {
namespace {

// Legacy types wider than this are cut in the listing's type column.
constexpr size_t kMaxTypeText = 16;

// A missing list counts as 0, and elements that are not strings are passed over, so the count can
// be smaller than the list.
size_t stringsUnder(const json::Value& group, std::string_view key) {
    const auto* list = rule::memberList(group, key);
    if (list == nullptr) return 0;
    size_t count = 0;
    for (const auto& item : list->elements()) count += item.isString() ? 1 : 0;
    return count;
}

// Fills the groups and their address totals in one pass, and leaves the list itself unchanged.
void countV3(const json::Value& senders, std::optional<std::string_view> desc,
             SenderCounts& counts) {
    const auto elements = senders.elements();
    for (size_t n = 0; n < elements.size(); ++n) {
        const auto& element = elements[n];
        if (!isSenderGroup(element)) {
            // With a description given, elements that are no groups are left out of the totals,
            // since the totals then cover the named groups alone.
            if (!desc) ++counts.others;
            continue;
        }
        if (!groupShown(element, desc)) continue;
        // The position is that of the element in the whole list, with the skipped ones counted: in
        // a list of one other element and two groups, the last group gets 3 even when it is the
        // only one shown. The description is a pointer into the sender list, so the list must
        // outlive the counts.
        GroupCount group{n + 1, element.find("d"), stringsUnder(element, "m"),
                         stringsUnder(element, "i")};
        counts.emails += group.emails;
        counts.ips += group.ips;
        counts.groups.push_back(group);
    }
}

// Each object adds to the entries and to its type's count, whatever its members hold. The address
// totals are stricter and need both "type" and "value" to be strings: an e-mail entry without a
// value raises entries and types but not emails.
void countLegacy(const json::Value& senders, SenderCounts& counts) {
    const auto& emailType = rule::legacyTypeOf(rule::AddressKind::Email);
    const auto& ipType = rule::legacyTypeOf(rule::AddressKind::Ip);
    for (const auto& entry : senders.elements()) {
        if (!entry.isObject()) {
            ++counts.others;
            continue;
        }
        ++counts.entries;
        ++counts.types[legacyTypeText(entry)];
        const auto* type = entry.find("type");
        const auto* value = entry.find("value");
        if (type == nullptr || !type->isString() || value == nullptr || !value->isString())
            continue;
        if (type->text() == emailType) ++counts.emails;
        if (type->text() == ipType) ++counts.ips;
    }
}

// Brings its own leading comma, so both forms of the totals line can append it as it is, and
// nothing is added for zero.
std::string othersText(size_t others) {
    return others == 0 ? "" : ", прочих элементов " + std::to_string(others);
}

}  // namespace

// One of the two members is enough; an object with just a "d" is counted among the others.
bool isSenderGroup(const json::Value& element) {
    return rule::hasMember(element, "m") || rule::hasMember(element, "i");
}

bool descriptionNames(std::string_view description, std::string_view desc) {
    return rule::isOfDescription(description, desc);
}

bool groupShown(const json::Value& element, std::optional<std::string_view> desc) {
    if (!isSenderGroup(element)) return false;
    if (!desc) return true;
    const auto* d = element.find("d");
    // A group whose "d" is absent or not a string can't match, so it is hidden as soon as a
    // description is asked for.
    return d != nullptr && d->isString() && descriptionNames(d->text(), *desc);
}

// The result is also the key of SenderCounts::types, so entries with the same shown text share one
// count.
std::string legacyTypeText(const json::Value& entry) {
    const auto* type = entry.find("type");
    if (type == nullptr) return "(без типа)";
    if (type->isString()) return shownText(type->text());
    return compactJson(*type, kMaxTypeText);
}

SenderCounts countSenders(const json::Value& senders, rule::RuleLayout layout,
                          std::optional<std::string_view> desc) {
    SenderCounts counts;
    if (layout == rule::RuleLayout::Legacy)
        countLegacy(senders, counts);
    else
        countV3(senders, desc, counts);
    return counts;
}

// For a legacy list of three entries, two of type A and one of type B, the text is "записей 3, A
// 2, B 1".
std::string totalsText(const SenderCounts& counts, rule::RuleLayout layout) {
    if (layout == rule::RuleLayout::Legacy) {
        std::string types;
        for (const auto& [type, count] : counts.types)
            types += ", " + type + " " + std::to_string(count);
        return "записей " + std::to_string(counts.entries) + types + othersText(counts.others);
    }
    return "групп " + std::to_string(counts.groups.size()) + ", адресов e-mail " +
           std::to_string(counts.emails) + ", IP-адресов " + std::to_string(counts.ips) +
           othersText(counts.others);
}

}  // namespace tarn::rulecmd
