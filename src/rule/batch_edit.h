// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/edit_action.h"
#include "rule/feed_lookup.h"
#include "rule/layout.h"

namespace tarn::rule {

// A stream that drops what it is given, for an edit whose warning nobody is to see (a v3 add, a
// second look at a rule that already warned).
class SilentStream : public std::ostream {
  public:
    SilentStream() : std::ostream(nullptr) {}
};

// What one address of a batch did to the rule.
enum class EditOutcome { Added, AlreadyPresent, Deleted, NotFound };

inline bool changesRule(EditOutcome outcome) {
    return outcome == EditOutcome::Added || outcome == EditOutcome::Deleted;
}

// A group that an edit took out of the sender list.
struct RemovedGroup {
    size_t position = 0;  // in the sender list as it was, from 1
    std::string desc;     // its "d" when that is a string, else ""
};

struct BatchResult {
    RuleLayout layout = RuleLayout::V3;
    std::vector<EditOutcome> outcomes;  // one per feed address, in feed order
    // Whether the rule differs from before. Besides the addresses added or deleted, a delete
    // also drops the groups whose list of its kind was already empty and turns a missing
    // sender list into an empty one, so a delete that finds none of its addresses can still
    // change the rule.
    bool ruleChanged = false;
    std::vector<RemovedGroup> groupsRemoved;  // by a v3 delete, in list order
};

// Leaves the rule exactly as modifyRuleV3 or modifyRuleLegacy (by the rule's layout), called
// once per feed address in feed order with the same action, description and flag, would leave
// it, in time proportional to the rule plus the feed. Repeats in the feed behave as repeated
// single edits do. A legacy rule with descFlag on gets the warning line on `warnings` once; an
// empty feed changes nothing and warns of nothing. A rule that is not an object is refused, as
// the single edits refuse it, and stays as it was. `arena` is that of the rule's document. The
// feed holds at most FeedIndex::kMaxAddresses addresses.
Result<BatchResult> editSenders(json::Value& rule, json::Arena& arena, EditAction action,
                                const std::string& desc, bool descFlag,
                                std::span<const Address> feed, std::ostream& warnings);

// The same through a feed index built beforehand, for the addresses that take part in `part`:
// it edits as the feed of those addresses alone, in feed order, would. The outcomes are one per
// address of the whole feed, and an address left out has the outcome of one that changes nothing
// (already present, not found).
Result<BatchResult> editSenders(json::Value& rule, json::Arena& arena, EditAction action,
                                const std::string& desc, bool descFlag, const FeedLookup& part,
                                std::ostream& warnings);

// Which elements of a v3 sender list an add looks at for an address that is already listed.
using ListedIn = std::function<bool(const json::Value& group)>;

// A v3 add as editSenders adds, but whose duplicate scan looks only at the elements that
// `listedIn` picks: an address that only other elements list is added all the same (a block with
// an end beside a shorter one of another group). The caller has refused a legacy rule.
Result<BatchResult> addSendersListedIn(json::Value& rule, json::Arena& arena,
                                       const std::string& desc, const FeedLookup& part,
                                       const ListedIn& listedIn);

}  // namespace tarn::rule
