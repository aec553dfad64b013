// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/apply_until.h"

#include "rule/address_twins.h"
#include "rule/dated_edits.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"

namespace tarn::rulecmd {
namespace {

// Carries out an add with an end date: it edits the fetched rule, then leaves saving to guardSaves
// with a callback that repeats the edit on a fresh rule. Both edits go through the same helper,
// first for the whole feed and then for the positions that came out as Added. The caller must have
// filled the rule and layout in result and set request.until, which is dereferenced here without a
// test.
Result<rule::DatedAdd> addUntil(json::Document& rule, const ApplyRequest& request,
                                const rule::FeedLookup& part) {
    auto added = rule::addUntil(rule.root(), rule.arena(), request.desc, *request.until, part);
    if (!added) return std::unexpected(atStep("edit", wrap("изменение правила: ", added.error())));
    return added;
}

}  // namespace

Result<ApplyResult> addUntilGuarded(tool::RuleStore& store, const ApplyRequest& request,
                                    const GuardClock& clock, ApplyResult result,
                                    Milliseconds fetchStarted) {
    if (result.layout == rule::RuleLayout::Legacy)
        return std::unexpected(
            Error{"в правиле старого формата нет групп: срок --until записать "
                  "некуда, ничего не сохранено",
                  false, "edit"});
    const rule::FeedIndex index(request.feed);
    auto added = addUntil(result.rule, request, rule::FeedLookup(index));
    if (!added) return std::unexpected(added.error());
    result.outcomes = std::move(added->outcomes);
    result.extended = std::move(added->extended);
    result.groupsRemoved = std::move(added->removal.groups);
    const auto changed = addedPositions(result.outcomes);
    // Searches the edited rule in memory, ahead of the early return, so a dry run names the twins
    // as well.
    result.twins = rule::findTwins(result.rule.root(), index, changed, kMaxNamedTwins);
    if (request.dryRun || changed.empty()) return result;

    // The look after a save adds the changed addresses alone to the fresh rule: those it adds
    // again had not held.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        auto again = addUntil(fresh, request, rule::FeedLookup(index, changed));
        if (!again) return std::unexpected(again.error());
        std::vector<std::string> missing;
        for (const size_t n : addedPositions(again->outcomes))
            missing.push_back(request.feed[n].text);
        return missing;
    };
    // The callback holds index, changed and request by reference; they stay alive because the call
    // ends before this function returns.
    if (auto guarded = guardSaves(store, clock, fetchStarted, reapply, "не добавлены", result);
        !guarded)
        return std::unexpected(guarded.error());
    return result;
}

}  // namespace tarn::rulecmd
