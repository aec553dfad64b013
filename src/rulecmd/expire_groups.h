// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>

#include "common/result.h"
#include "rule/expiry.h"
#include "rule/layout.h"
#include "rulecmd/save_guard.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

struct ExpireRequest {
    std::chrono::year_month_day today;  // the local date the ends are checked against
    bool dryRun = false;
};

struct ExpireOutcome : GuardedSaves {
    rule::RuleLayout layout = rule::RuleLayout::V3;
    rule::Expiry expiry;  // as the first fetch found it
};

// Removes the groups whose end has passed (rule::removeExpiredGroups): one fetch, the removal,
// one save when a group expired (none for a dry run), guarded by guardSaves: the removal holds
// when the fresh rule has no expired group left. A legacy rule has no groups and nothing expires.
Result<ExpireOutcome> expireGroups(tool::RuleStore& store, const ExpireRequest& request,
                                   const GuardClock& clock);

}  // namespace tarn::rulecmd
