#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/batch_edit.h"
#include "rulecmd/rule_store.h"

namespace tarn::rulecmd {

// Saves of one run at most, the first included, before it gives up on a rule that another writer
// keeps changing.
inline constexpr int kMaxSaves = 5;

struct ApplyRequest {
    rule::EditAction action = rule::EditAction::Add;
    std::string desc;
    bool descFlag = false;
    std::span<const rule::Address> feed;
    bool dryRun = false;
};

struct ApplyResult {
    rule::RuleLayout layout = rule::RuleLayout::V3;
    std::vector<rule::EditOutcome> outcomes;  // one per feed address, as the first fetch found it
    bool saved = false;
    int attempts = 0;       // saves made
    json::Document answer;  // the answer to the last save; a null root when nothing was saved
    json::Document rule;    // the rule as last fetched (the root), edited
};

// Edits the rule for the whole feed: one fetch, all the edits, one save when some address changes
// the rule (none for a dry run). Then the lost-update guard: the rule is fetched again, and while
// a changed address does not hold there (an added one is missing, a deleted one is back), another
// writer saved in between: after `pause`, the rule is fetched anew, the addresses that do not hold
// are edited into it and it is saved again, up to kMaxSaves saves in all. A legacy warning goes to
// `notices` once.
Result<ApplyResult> applyFeed(RuleStore& store, const ApplyRequest& request, std::ostream& notices,
                              const std::function<void()>& pause);

}  // namespace tarn::rulecmd
