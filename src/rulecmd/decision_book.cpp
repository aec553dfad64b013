// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/decision_book.h"

#include <algorithm>
#include <optional>

#include "common/ascii_case.h"
#include "rulecmd/feed.h"

namespace tarn::rulecmd {
namespace {

// Keeps the set of banned values that the Local API reports, each with the ids of the decisions
// behind it. startWith replaces the whole set from a full answer, while apply changes it by what
// was added and deleted since. Both work on a separate set of entries and store it only at the
// end, so an error leaves the book as it was. The counts they return compare the new book with the
// old one, and feed() gives the held values as a sorted list of addresses.
std::optional<rule::AddressKind> scopeKind(std::string_view scope) {
    if (equalsIgnoreCase(scope, "ip") || equalsIgnoreCase(scope, "range"))
        return rule::AddressKind::Ip;
    if (equalsIgnoreCase(scope, "email")) return rule::AddressKind::Email;
    return std::nullopt;
}

Error tooMany() {
    return Error{"Local API держит больше " + std::to_string(kMaxTrackedDecisions) +
                     " решений о блокировке: столько tarn-rule crowdsec не отслеживает",
                 false, "decisions"};
}

}  // namespace

bool isBanOfAddressScope(const crowdsec::Decision& decision) {
    return decision.type == "ban" && scopeKind(decision.scope).has_value();
}

// Works on the caller's entries and count, not on the members, so that the caller can drop them on
// an error. A decision of another type or scope is passed over silently, and a value the feed
// could not carry is reported in change.skipped; neither is an error.
Status DecisionBook::take(Entries& entries, size_t& decisions, const crowdsec::Decision& decision,
                          BookChange& change) {
    if (!isBanOfAddressScope(decision)) return {};
    // Exactly what the feed reader would refuse: a value it would not read back as this line.
    const rule::Address address{*scopeKind(decision.scope), decision.value};
    if (auto problem = feedLineProblem(address)) {
        change.skipped.push_back({decision, std::move(*problem)});
        return {};
    }
    if (decisions == kMaxTrackedDecisions) return std::unexpected(tooMany());
    // A value already held keeps its entry with the kind and scope of its first decision; apply
    // later asks the Local API with that scope.
    auto [entry, made] =
        entries.try_emplace(decision.value, Entry{address.kind, decision.scope, {}});
    if (made) ++change.added;
    // An id seen before is not counted twice. A value with kMaxIdsPerValue ids stays held, but
    // further ids are not kept.
    if (entry->second.ids.size() == kMaxIdsPerValue ||
        std::ranges::find(entry->second.ids, decision.id) != entry->second.ids.end())
        return {};
    entry->second.ids.push_back(decision.id);
    ++decisions;
    return {};
}

Result<BookChange> DecisionBook::startWith(const crowdsec::StreamAnswer& answer) {
    Entries entries;
    size_t decisions = 0;
    BookChange change;
    for (const auto& decision : answer.added)
        if (auto taken = take(entries, decisions, decision, change); !taken)
            return std::unexpected(taken.error());
    // take() started from an empty set and so counted every value as new; the count is made again
    // against the old book. With a and b held before and b and c in the answer, one value is added
    // and one removed.
    change.added = 0;
    for (const auto& [value, entry] : entries)
        if (!entries_.contains(value)) ++change.added;
    for (const auto& [value, entry] : entries_)
        if (!entries.contains(value)) ++change.removed;
    entries_ = std::move(entries);
    decisions_ = decisions;
    return change;
}

Result<BookChange> DecisionBook::apply(const crowdsec::StreamAnswer& answer,
                                       crowdsec::LocalApi& api) {
    // Most polls bring nothing, and the copy below is the size of the book.
    if (answer.added.empty() && answer.deleted.empty()) return BookChange{};
    // The copy lets a failure halfway, in take() or in a query, leave the members untouched.
    Entries entries = entries_;
    size_t decisions = decisions_;
    BookChange change;
    for (const auto& decision : answer.added)
        if (auto taken = take(entries, decisions, decision, change); !taken)
            return std::unexpected(taken.error());

    // The values held whose decisions ended, each asked about once.
    std::vector<std::string> ended;
    // Values the book does not hold need no query, as there is nothing to remove for them.
    for (const auto& decision : answer.deleted)
        if (isBanOfAddressScope(decision) && entries.contains(decision.value))
            ended.push_back(decision.value);
    std::ranges::sort(ended);
    ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
    for (const auto& value : ended) {
        auto& entry = entries.at(value);
        // A deleted decision does not end the ban while another one holds the value. The ids held
        // can't settle that, since their number is capped, so the Local API is asked what is still
        // active.
        auto active = api.decisionsOn(entry.scope, value);
        if (!active) return std::unexpected(active.error());
        // The old ids leave the total before the active ones are counted again; otherwise those
        // still active would count twice. With 3 ids held and 1 still active, the total falls by
        // 2.
        decisions -= entry.ids.size();
        entry.ids.clear();
        for (const auto& decision : *active) {
            // The answer may hold other decisions than those on this very value; only bans with
            // the same text and the same kind of scope keep it. "ip" and "range" count as the same
            // kind here.
            if (!isBanOfAddressScope(decision) || decision.value != value ||
                scopeKind(decision.scope) != scopeKind(entry.scope) ||
                entry.ids.size() == kMaxIdsPerValue ||
                std::ranges::find(entry.ids, decision.id) != entry.ids.end())
                continue;
            if (decisions == kMaxTrackedDecisions) return std::unexpected(tooMany());
            entry.ids.push_back(decision.id);
            ++decisions;
        }
        if (entry.ids.empty()) {
            entries.erase(value);
            if (entries_.contains(value)) {
                ++change.removed;
            } else {
                // The value is not in the old book, so take() counted it as added in this same
                // call. Taking that back leaves no trace of it in the counts, and they can't fall
                // below zero.
                --change.added;  // made and ended within one poll
            }
        }
    }
    entries_ = std::move(entries);
    decisions_ = decisions;
    return change;
}

std::vector<rule::Address> DecisionBook::feed() const {
    std::vector<rule::Address> addresses;
    addresses.reserve(entries_.size());
    for (const auto& [value, entry] : entries_) addresses.push_back({entry.kind, value});
    // Sorting by text gives the same book the same order each time, however its entries are
    // stored.
    std::ranges::sort(addresses, {}, &rule::Address::text);
    return addresses;
}

}  // namespace tarn::rulecmd
