// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "rule/address.h"
#include "rule/address_twins.h"
#include "rule/sync_edit.h"
#include "rulecmd/save_guard.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

inline constexpr int64_t kNoDeleteLimit = std::numeric_limits<int64_t>::max();

struct SyncRequest {
    std::string desc;  // the managing description, not empty
    std::span<const rule::Address> feed;
    bool dryRun = false;
    int64_t maxDelete = kNoDeleteLimit;                  // the most addresses the sync may take out
    std::optional<std::chrono::year_month_day> until{};  // the list lasts until then
};

struct SyncOutcome : GuardedSaves {
    std::vector<rule::EditOutcome> outcomes;  // per feed address: added, or kept (already present)
    rule::Removal removal;                    // what left the managed groups, in list order
    std::vector<bool> moved;  // with an end: per feed address, moved into the group of that end
    // The rule's entries, after the sync, that are other forms of an added address, at most
    // kMaxNamedTwins named.
    rule::AddressTwins twins;
};

// Makes the managed groups of the description equal to the feed (rule::syncSenders): one fetch,
// the sync, one save when it changes the rule (none for a dry run), guarded by guardSaves: the
// change holds when a sync of the fresh rule changes nothing. A legacy rule, which has no groups,
// and a sync that would take out more than `maxDelete` addresses are refused before any save.
// With an end it is rule::syncUntil, over every group of the description with or without an end.
Result<SyncOutcome> syncFeed(tool::RuleStore& store, const SyncRequest& request,
                             const GuardClock& clock);

}  // namespace tarn::rulecmd
