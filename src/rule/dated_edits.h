// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/batch_edit.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"
#include "rule/managed_groups.h"
#include "rule/sync_edit.h"

namespace tarn::rule {

// The edits of a block with an end (end_marker.h) in a v3 rule; the caller has refused a legacy
// rule. Both file the addresses under the group "desc [до until]" as an add with that description
// does (its first group with a list of the kind, else a new one at the end), and both count an
// address as already listed only where a group lasts until `until` (lastsUntil): a block is never
// cut short by one that ends sooner.

struct DatedAdd {
    std::vector<EditOutcome> outcomes;  // per feed address: Added or AlreadyPresent
    std::vector<bool> extended;         // per feed address: it left a shorter group of `desc`
    Removal removal;                    // what left those shorter groups
};

// apply --action add --until: adds the addresses of `part` that no lasting group lists, then takes
// those it added out of the groups of `desc` whose end is before `until`.
Result<DatedAdd> addUntil(json::Value& rule, json::Arena& arena, const std::string& desc,
                          std::chrono::year_month_day until, const FeedLookup& part);

struct DatedSync {
    SyncResult sync;          // removal: what left the groups for good (the moved ones not)
    std::vector<bool> moved;  // per feed address: it came from another group of the scope
};

// sync --until: the scope is every group of `desc`, with an end marker or without one. The feed's
// addresses that no lasting group outside the scope lists go into "desc [до until]"; every other
// string under "m" and "i" of the scope leaves it (the target group keeps those the feed holds),
// and a scope group this emptied goes (one empty before stays). So the scope ends with the feed's
// addresses, all in the target group.
Result<DatedSync> syncUntil(json::Value& rule, json::Arena& arena, const std::string& desc,
                            std::chrono::year_month_day until, const FeedIndex& feed);

}  // namespace tarn::rule
