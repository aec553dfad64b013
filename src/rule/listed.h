// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "rule/address.h"
#include "rule/layout.h"

namespace tarn::rule {

// A sender element that lists an address.
struct ListedPlace {
    size_t element = 0;                      // position in the sender list, from 0
    std::optional<std::string> description;  // v3: the group's "d" when it is a string
    std::string value;                       // the listed text
};

struct Listing {
    RuleLayout layout = RuleLayout::V3;
    // Every place where the add's duplicate scan finds the address, in sender-list order; an add
    // of the address changes nothing exactly when there is one.
    std::vector<ListedPlace> places;
    // For an IP: the listed networks (addresses with or without a prefix length) that hold the
    // address, except those written exactly as the address, which are places. Listed values
    // that are not IP addresses or networks cover nothing.
    std::vector<ListedPlace> covers;
    // The listed texts of the address's kind that are the address in another form: equal in
    // value (addressValue), not in bytes. An IP one is among the covers too.
    std::vector<ListedPlace> equivalents;

    bool listed() const { return !places.empty(); }
};

// Looks for the address in the rule as it is, by the rule's layout; changes nothing.
Listing findListed(const json::Value& rule, const Address& address);

}  // namespace tarn::rule
