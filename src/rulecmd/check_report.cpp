// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/check_report.h"

#include <string>

#include "rule/target_tables.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

// Turns the result of a rule lookup into lines for people or into one JSON object. Both forms go
// through the same three lists: exact places, networks that hold the address, and equivalent
// entries. A helper for each form describes a single place, and the rule's layout decides what it
// says: legacy elements have a type, the others a description that may be absent. Positions are
// counted from 0 in the lookup and from 1 in both outputs, so element 0 is shown as 1.
std::string placeText(const rule::Listing& listing, const rule::ListedPlace& place) {
    const auto number = std::to_string(place.element + 1);
    if (listing.layout == rule::RuleLayout::Legacy) return "запись " + number;
    const auto description =
        place.description ? "описание " + shownText(*place.description) : "без описания";
    return "группа " + number + ", " + description;
}

}  // namespace

void writeCheckReport(std::ostream& out, const rule::Listing& listing) {
    for (const auto& place : listing.places)
        out << "есть в правиле: " << placeText(listing, place) << '\n';
    // Tells only of exact entries, so the lines about networks and equivalent entries may still
    // follow it.
    if (!listing.listed()) out << "нет в правиле\n";
    for (const auto& cover : listing.covers)
        out << "входит в сеть " << shownText(cover.value) << ": " << placeText(listing, cover)
            << '\n';
    for (const auto& twin : listing.equivalents)
        out << "тот же адрес в другой записи " << shownText(twin.value) << ": "
            << placeText(listing, twin) << '\n';
}

namespace {

// Builds the part that all three lists share; the callers add "network" or "value" to it. The kind
// matters only for the legacy layout, where it gives the type.
json::Value placeJson(json::Arena& arena, const rule::Listing& listing,
                      const rule::ListedPlace& place, rule::AddressKind kind) {
    auto item = json::Value::object();
    item.set(arena, "position", json::Value::integer(static_cast<int64_t>(place.element + 1)));
    if (listing.layout == rule::RuleLayout::Legacy) {
        item.set(arena, "type", json::Value::borrowedString(rule::legacyTypeOf(kind)));
    } else {
        // "desc" is set even when the group has no description, so a reader finds the key in every
        // item of this layout.
        item.set(
            arena, "desc",
            place.description ? json::Value::borrowedString(*place.description) : json::Value());
    }
    return item;
}

}  // namespace

void writeCheckJson(std::ostream& out, const rule::Address& address, int64_t id,
                    const rule::Listing& listing) {
    // One arena serves every value of the line, so it has to live until writeTo has run.
    json::Arena arena;
    auto places = json::Value::array();
    for (const auto& place : listing.places)
        places.append(arena, placeJson(arena, listing, place, address.kind));
    auto networks = json::Value::array();
    for (const auto& cover : listing.covers) {
        // A place that covers the address is a network and so an IP entry, whatever kind the
        // caller passes for the address itself.
        auto item = placeJson(arena, listing, cover, rule::AddressKind::Ip);
        item.set(arena, "network", json::Value::borrowedString(cover.value));
        networks.append(arena, item);
    }
    auto equivalents = json::Value::array();
    for (const auto& twin : listing.equivalents) {
        // An equivalent entry is the same address written differently, so it takes the kind of the
        // address asked about.
        auto item = placeJson(arena, listing, twin, address.kind);
        item.set(arena, "value", json::Value::borrowedString(twin.value));
        equivalents.append(arena, item);
    }
    auto line = json::Value::object();
    line.set(arena, "address", json::Value::borrowedString(address.text));
    line.set(arena, "equivalent", equivalents);
    line.set(arena, "id", json::Value::integer(id));
    line.set(
        arena, "kind",
        json::Value::borrowedString(address.kind == rule::AddressKind::Email ? "email" : "ip"));
    line.set(arena, "layout", json::Value::borrowedString(rule::layoutName(listing.layout)));
    line.set(arena, "listed", json::Value::boolean(listing.listed()));
    line.set(arena, "networks", networks);
    line.set(arena, "places", places);
    // The line feed follows only a successful write, so output that broke off is not ended as if
    // it were a full line.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
