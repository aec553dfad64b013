// SPDX-License-Identifier: Apache-2.0
#include "rule/expiry.h"

#include "rule/document.h"
#include "rule/end_marker.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {
namespace {

// Notes the strings under "m" and "i" of the group, e-mail addresses first; gives their number.
size_t noteAddresses(const json::Value& group, std::vector<Address>& addresses) {
    const size_t before = addresses.size();
    for (const auto kind : {AddressKind::Email, AddressKind::Ip}) {
        // A group may lack either list; the other is still noted.
        const auto* items = memberList(group, v3KeyOf(kind));
        if (items == nullptr) continue;
        for (const auto& item : items->elements())
            if (item.isString()) addresses.push_back({kind, std::string(item.text())});
    }
    return addresses.size() - before;
}

}  // namespace

Result<Expiry> removeExpiredGroups(json::Value& rule, json::Arena& arena,
                                   std::chrono::year_month_day today) {
    Expiry expiry;
    // Leaves before getSenderArray, which would put an object in place of missing criteria, and
    // before the store, which would replace a sender value that is not a list.
    if (findSenderArray(rule) == nullptr) return expiry;
    auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    size_t position = 0;
    auto kept = keptSenders(*senders, [&](json::Value& element) {
        // Counted before any return, so that elements kept without a marker still take up a
        // position.
        ++position;
        const auto* d = element.isObject() ? element.find("d") : nullptr;
        if (d == nullptr || !d->isString()) return true;
        const auto marker = readEndMarker(d->text());
        const DatedGroup group{position, std::string(d->text()), marker.until, 0};
        if (marker.kind == EndMarker::Kind::Unparsed) expiry.unparsed.push_back(group);
        // With today at 2027-01-10, an end of 2027-01-09 goes and one of 2027-01-10 stays.
        if (marker.kind != EndMarker::Kind::Dated || lastsUntil(marker, today)) return true;
        expiry.expired.push_back(group);
        // The groups append to one shared list and each keeps its count: after groups of 2 and 3
        // addresses, the second group's are entries 2 to 4.
        expiry.expired.back().addresses = noteAddresses(element, expiry.addresses);
        return false;
    });
    if (auto stored = setSenderArray(rule, arena, kept); !stored)
        return std::unexpected(stored.error());
    return expiry;
}

}  // namespace tarn::rule
