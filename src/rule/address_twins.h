// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "json/json.h"
#include "rule/feed_index.h"
#include "rule/listed.h"

namespace tarn::rule {

// A rule's entry that is another form of a feed address: equal in value (addressValue), not in
// bytes.
struct AddressTwin {
    size_t feedPosition = 0;  // the feed address
    ListedPlace listed;       // the entry, its element numbered from 0
};

struct AddressTwins {
    std::vector<AddressTwin> named;  // the first `limit` found, in the rule's list order
    size_t count = 0;                // all of them
};

// The entries of the rule's sender list (v3: the strings under "m" and "i"; legacy: the
// "EMailMask" and "CIDR" entries) that are other forms of the feed addresses at `positions`.
// Reads the rule once and changes nothing; the chosen addresses' values are filed in tables
// (those not in their canonical form at once, all of them only when an entry not in its
// canonical form comes up), and each entry is looked up there, so the cost is in proportion to
// the rule and the feed together.
AddressTwins findTwins(const json::Value& rule, const FeedIndex& index,
                       std::span<const size_t> positions, size_t limit);

}  // namespace tarn::rule
