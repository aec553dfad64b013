// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/batch_edit.h"
#include "rule/feed_index.h"
#include "rule/managed_groups.h"

namespace tarn::rule {

struct SyncResult {
    // One per feed address: Added, or AlreadyPresent when the rule lists it anywhere (kept).
    std::vector<EditOutcome> outcomes;
    Removal removal;  // what left the managed groups

    bool changesRule() const;
};

// Makes the addresses of the groups that `desc` manages (managed_groups.h) in a v3 rule equal to
// the feed. Each feed address in feed order that the rule does not list anywhere is added as an
// add with that description adds it (the first managed group that has the kind's key, else one
// new group at the end); then every address in the managed groups that the feed does not hold
// goes, and so does every managed group that this left with nothing under "m" and "i" (one empty
// before stays). Nothing outside the managed groups changes. The caller has refused a legacy rule,
// whose entries have no groups.
Result<SyncResult> syncSenders(json::Value& rule, json::Arena& arena, const std::string& desc,
                               const FeedIndex& feed);

}  // namespace tarn::rule
