// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "rule/address.h"

namespace tarn::rule {

// What replacing one rule by another changes in its sender list, each rule read by its own
// layout: the addresses (v3: the strings of the "m" and "i" lists; legacy: the "EMailMask" and
// "CIDR" entries) and, for v3, the groups (objects with an "m" or "i" member, the elements the
// edits file addresses under and a delete may drop) by description ("" for a group whose "d"
// is missing or not a string; as many times as the one rule has more groups of that
// description).
struct SenderDifference {
    std::vector<Address> addressesBack, addressesGone;
    std::vector<std::string> groupsBack, groupsGone;

    bool empty() const {
        return addressesBack.empty() && addressesGone.empty() && groupsBack.empty() &&
               groupsGone.empty();
    }
};

// The addresses of the rule's sender list, as the difference reads them, in list order and each
// once; with `managedBy`, of a v3 rule only those of the groups whose "d" is that text.
std::vector<Address> senderAddresses(const json::Value& rule,
                                     std::optional<std::string_view> managedBy = std::nullopt);

// "Back" is what `restored` has and `current` lacks, in restored's order; "gone" the reverse,
// in current's order. Each address appears once.
SenderDifference senderDifference(const json::Value& current, const json::Value& restored);

}  // namespace tarn::rule
