// SPDX-License-Identifier: Apache-2.0
#include "rule/batch_edit.h"

#include "rule/batch_layouts.h"
#include "rule/document.h"
#include "rule/legacy_entries.h"

namespace tarn::rule {

namespace {

// Runs one add or delete for a whole feed against a rule's sender list. Each entry point fills the
// outcomes with the one that changes nothing, returns early when no address takes part, fetches
// the sender list and hands a SenderBatch to the function for the layout. The batch refers into
// the result, so outcomes and removed groups are written in place. The settle functions turn what
// the rule held into outcomes, so that a repeated address counts as changed only once.
Result<bool> editLayout(const SenderBatch& batch, bool legacy, EditAction action,
                        const std::string& desc, bool descFlag) {
    if (legacy) return action == EditAction::Add ? addToLegacy(batch) : deleteFromLegacy(batch);
    return action == EditAction::Add ? addToV3(batch, desc, descFlag) : deleteFromV3(batch);
}

EditOutcome unchanged(EditAction action) {
    return action == EditAction::Add ? EditOutcome::AlreadyPresent : EditOutcome::NotFound;
}

}  // namespace

bool settleAddOutcome(const SenderBatch& batch, size_t n, std::vector<bool>& listed) {
    if (!batch.lookup.includes(n)) return false;
    // Repeats share the slot of their first position. For a feed of a, b, a with neither listed,
    // position 0 sets listed[0], and position 2 then reads it and comes out as already present.
    const size_t first = batch.lookup.firstPosition(n);
    if (listed[first]) {
        batch.outcomes[n] = EditOutcome::AlreadyPresent;
        return false;
    }
    listed[first] = true;
    batch.outcomes[n] = EditOutcome::Added;
    return true;
}

bool settleDeleteOutcomes(const SenderBatch& batch, const std::vector<bool>& found) {
    bool deleted = false;
    for (size_t n = 0; n < batch.feed.size(); ++n) {
        const bool first = batch.lookup.firstPosition(n) == n;
        // For a feed of a, b, a where the rule held only a, the outcomes are Deleted, NotFound,
        // NotFound: position 2 is not a first occurrence, whatever found says of it.
        batch.outcomes[n] = first && found[n] ? EditOutcome::Deleted : EditOutcome::NotFound;
        deleted = deleted || batch.outcomes[n] == EditOutcome::Deleted;
    }
    return deleted;
}

Result<BatchResult> editSenders(json::Value& rule, json::Arena& arena, EditAction action,
                                const std::string& desc, bool descFlag,
                                std::span<const Address> feed, std::ostream& warnings) {
    const FeedIndex index(feed);
    return editSenders(rule, arena, action, desc, descFlag, FeedLookup(index), warnings);
}

Result<BatchResult> editSenders(json::Value& rule, json::Arena& arena, EditAction action,
                                const std::string& desc, bool descFlag, const FeedLookup& part,
                                std::ostream& warnings) {
    BatchResult result{detectRuleVersion(rule), {}, false, {}};
    // Sized to the whole feed and not to the part, so that positions stay those of the feed; an
    // address left out keeps this outcome.
    result.outcomes.assign(part.feed().size(), unchanged(action));
    // Must come before getSenderArray, which can itself change the rule, and before the warning,
    // which an empty feed does not get.
    if (part.empty()) return result;
    const bool legacy = result.layout == RuleLayout::Legacy;
    if (legacy && descFlag) printLegacyDescriptionWarning(warnings);
    // A "belongingCriteria" that getSenderArray replaces held no sender list, and the layouts
    // count a missing list as a change whenever they store one, so that change is counted too.
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());

    // Holds references to fields of result, so result has to stay in place until the layout
    // function has returned.
    const SenderBatch batch{
        rule, arena, *senders, part.feed(), part, result.outcomes, result.groupsRemoved};
    const auto changed = editLayout(batch, legacy, action, desc, descFlag);
    if (!changed) return std::unexpected(changed.error());
    result.ruleChanged = *changed;
    return result;
}

Result<BatchResult> addSendersListedIn(json::Value& rule, json::Arena& arena,
                                       const std::string& desc, const FeedLookup& part,
                                       const ListedIn& listedIn) {
    BatchResult result{detectRuleVersion(rule), {}, false, {}};
    result.outcomes.assign(part.feed().size(), EditOutcome::AlreadyPresent);
    if (part.empty()) return result;
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    const SenderBatch batch{
        rule, arena, *senders, part.feed(), part, result.outcomes, result.groupsRemoved, &listedIn};
    // The layout is not consulted here: the caller has refused legacy rules, so the edit goes
    // straight to the v3 add, with the description flag fixed on.
    const auto changed = addToV3(batch, desc, true);
    if (!changed) return std::unexpected(changed.error());
    result.ruleChanged = *changed;
    return result;
}

}  // namespace tarn::rule
