// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/difference_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

// Turns two finished differences, one of senders and one of rule members, into lines for a person
// or one line of JSON for a program. The text side goes through writeAddresses, writeGroups and
// writeMembers, which print nothing for an empty list. The JSON side goes through addressList,
// textList and memberList, which give an empty array instead, so its keys stay the same. Its
// strings are handed over as borrowed ones, so keep the differences alive until the line is
// written.
void writeAddresses(std::ostream& out, const char* title,
                    const std::vector<rule::Address>& addresses) {
    if (addresses.empty()) return;
    out << title << ": " << addresses.size() << '\n';
    for (const auto& address : addresses) {
        // Any kind but Email is labelled IP; padding to 6, the length of "e-mail", lines up the
        // texts.
        const auto* label = address.kind == rule::AddressKind::Email ? "e-mail" : "IP";
        out << "  " << padRight(label, 6) << "  " << shownText(address.text) << '\n';
    }
}

void writeGroups(std::ostream& out, const char* title, const std::vector<std::string>& groups) {
    if (groups.empty()) return;
    out << title << ": " << groups.size() << '\n';
    for (const auto& description : groups)
        out << "  " << (description.empty() ? "без описания" : shownText(description)) << '\n';
}

void writeMembers(std::ostream& out, const char* change, const std::vector<std::string>& names) {
    for (const auto& name : names) out << change << ' ' << shownText(name) << '\n';
}

json::Value addressList(json::Arena& arena, const std::vector<rule::Address>& addresses) {
    auto list = json::Value::array();
    for (const auto& address : addresses)
        list.append(arena, json::Value::borrowedString(address.text));
    return list;
}

json::Value textList(json::Arena& arena, const std::vector<std::string>& texts) {
    auto list = json::Value::array();
    for (const auto& text : texts) list.append(arena, json::Value::borrowedString(text));
    return list;
}

// Merges the three lists into one ordered by name, each entry carrying its kind of change: "z"
// added and "a" removed come out as "a" removed, then "z" added. The views in Named point into
// `members`, which must stay unchanged meanwhile.
json::Value memberList(json::Arena& arena, const rule::MemberDifference& members) {
    struct Named {
        std::string_view name;
        const char* change;
    };
    std::vector<Named> all;
    for (const auto& name : members.added) all.push_back({name, "added"});
    for (const auto& name : members.removed) all.push_back({name, "removed"});
    for (const auto& name : members.changed) all.push_back({name, "changed"});
    std::ranges::sort(
        all, [](const Named& a, const Named& b) { return json::memberNameLess(a.name, b.name); });
    auto list = json::Value::array();
    for (const auto& named : all) {
        auto item = json::Value::object();
        item.set(arena, "change", json::Value::borrowedString(named.change));
        item.set(arena, "name", json::Value::borrowedString(named.name));
        list.append(arena, item);
    }
    return list;
}

}  // namespace

void writeRestoreDifference(std::ostream& out, const rule::SenderDifference& senders,
                            const rule::MemberDifference& members) {
    // Only the sender part has a line for no change; the member lines follow in either case.
    if (senders.empty()) {
        out << "список отправителей не изменится\n";
    } else {
        writeAddresses(out, "вернутся адреса", senders.addressesBack);
        writeAddresses(out, "уйдут адреса", senders.addressesGone);
        writeGroups(out, "вернутся группы", senders.groupsBack);
        writeGroups(out, "уйдут группы", senders.groupsGone);
    }
    writeMembers(out, "появится поле", members.added);
    writeMembers(out, "пропадёт поле", members.removed);
    writeMembers(out, "изменится поле", members.changed);
}

void writeRestoreJson(std::ostream& out, int64_t id, const rule::SenderDifference& senders,
                      const rule::MemberDifference& members, const json::Value* answer) {
    json::Arena arena;
    auto line = json::Value::object();
    // The one pointer decides two keys: without an answer, "answer" is a default Value and "saved"
    // is false.
    line.set(arena, "answer", answer != nullptr ? *answer : json::Value());
    line.set(arena, "back", addressList(arena, senders.addressesBack));
    line.set(arena, "gone", addressList(arena, senders.addressesGone));
    line.set(arena, "groups_back", textList(arena, senders.groupsBack));
    line.set(arena, "groups_gone", textList(arena, senders.groupsGone));
    line.set(arena, "id", json::Value::integer(id));
    line.set(arena, "members", memberList(arena, members));
    line.set(arena, "saved", json::Value::boolean(answer != nullptr));
    // The newline ends the line only when the whole value was written.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
