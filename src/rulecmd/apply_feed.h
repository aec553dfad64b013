// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/address_twins.h"
#include "rule/batch_edit.h"
#include "rulecmd/save_guard.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

// Added addresses with another form in the rule that a report names; the rest are counted.
inline constexpr size_t kMaxNamedTwins = 1000;

// The feed positions whose outcome is Added: the addresses whose twins a report names, and those
// the look after a save adds again.
std::vector<size_t> addedPositions(std::span<const rule::EditOutcome> outcomes);

struct ApplyRequest {
    rule::EditAction action = rule::EditAction::Add;
    std::string desc;
    bool descFlag = false;
    std::span<const rule::Address> feed;
    bool dryRun = false;
    std::optional<std::chrono::year_month_day> until{};  // an add of a block with that end
};

struct ApplyResult : GuardedSaves {
    rule::RuleLayout layout = rule::RuleLayout::V3;
    std::vector<rule::EditOutcome> outcomes;  // one per feed address, as the first fetch found it
    std::vector<rule::RemovedGroup> groupsRemoved;  // by the first edit of a delete, or an add
                                                    // with an end that emptied shorter groups
    std::vector<bool> extended;  // an add with an end: per feed address, moved from a shorter group
    // Of an add: the rule's entries, after the first edit, that are other forms of an added
    // address (rule::findTwins), at most kMaxNamedTwins named.
    rule::AddressTwins twins;
};

// Edits the rule for the whole feed: one fetch, all the edits, one save when some address changes
// the rule (none for a dry run), guarded by guardSaves: a changed address holds when an added one
// is present and a deleted one is gone. A legacy warning goes to `notices` once. A delete with a
// description is scoped to the groups it manages (rule::removeFromManagedGroups); a legacy rule
// has none, and that delete is refused before any save. An add with an end is rule::addUntil, a
// changed address holding when the add of it on the fresh rule finds it listed; a legacy rule has
// no group to write the end in, and is refused before any save. The twins of the added addresses
// are looked up in the edited rule, before any save, without changing it.
Result<ApplyResult> applyFeed(tool::RuleStore& store, const ApplyRequest& request,
                              std::ostream& notices, const GuardClock& clock);

}  // namespace tarn::rulecmd
