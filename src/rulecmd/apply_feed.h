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
#include "rulecmd/guard_clock.h"
#include "tool/rule_store.h"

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
    int attempts = 0;         // saves made
    Milliseconds settled{0};  // the time the guard waited before its looks, in all
    json::Document answer;    // the answer to the last save; a null root when nothing was saved
    json::Document rule;      // the rule as last fetched (the root), edited
};

// The addresses whose outcome changes the rule, in feed order.
std::vector<rule::Address> changedAddresses(std::span<const rule::Address> feed,
                                            std::span<const rule::EditOutcome> outcomes);

// Edits the rule for the whole feed: one fetch, all the edits, one save when some address changes
// the rule (none for a dry run). Then the lost-update guard. The gateway has no conditional save,
// so a rival that fetched before this run's save may still save its older copy after it; the
// guard waits that out before it looks: after each save it waits the settle time (settleTime of
// the run's longest fetch-to-save window, jittered), fetches the rule again, and when a changed
// address does not hold there (an added one is missing, a deleted one is back) edits the
// addresses that do not hold into the fresh rule and saves it, to be looked at the same way; up
// to kMaxSaves saves in all. A change reported saved held at a look made after the settle time. A
// legacy warning goes to `notices` once.
Result<ApplyResult> applyFeed(tool::RuleStore& store, const ApplyRequest& request,
                              std::ostream& notices, const GuardClock& clock);

}  // namespace tarn::rulecmd
