// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "json/json.h"
#include "rulecmd/rule_listing.h"

namespace tarn::rulecmd {

// `show --summary`: a rule too large to read whole, in counts. The header of the listing, then a
// row per v3 group (its position, e-mail and IP counts, and description) under a row of column
// names, and the listing's totals line; a legacy rule, which has no groups, gets the totals
// alone. With a description only the groups it names and their totals.
void writeRuleSummary(std::ostream& out, int64_t id, const json::Value& rule,
                      const ListingView& view);

// The same as one line of JSON:
// {"desc":D|null,"groups":[{"desc":…,"emails":N,"ips":N,"position":N}],"id":N,"layout":…,
//  "totals":{"emails":N,"entries":N,"groups":N,"ips":N,"others":N}}
// "desc" at the top is the description asked for; a group's "desc" its "d" when that is a
// string, else null. The totals are those of the text (for legacy: "entries" the entries,
// "emails" and "ips" the EMailMask and CIDR entries with a string value, "groups" 0).
void writeRuleSummaryJson(std::ostream& out, int64_t id, const json::Value& rule,
                          std::optional<std::string_view> desc);

}  // namespace tarn::rulecmd
