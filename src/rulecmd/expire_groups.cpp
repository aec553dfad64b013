// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/expire_groups.h"

#include "rule/document.h"

namespace tarn::rulecmd {
namespace {

// Fetches the rule, removes the groups that have expired by the requested day and has guardSaves
// save the result. `expire` does the removal on the first copy and on each fresh one handed to
// `reapply`, so both use the same date and report errors under the same step. A legacy rule, a dry
// run or a rule with nothing expired returns before any save.
Result<rule::Expiry> expire(json::Document& rule, const ExpireRequest& request) {
    auto expiry = rule::removeExpiredGroups(rule.root(), rule.arena(), request.today);
    if (!expiry)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", expiry.error())));
    return expiry;
}

}  // namespace

Result<ExpireOutcome> expireGroups(tool::RuleStore& store, const ExpireRequest& request,
                                   const GuardClock& clock) {
    ExpireOutcome outcome;
    // Taken before the fetch, so that the time handed to guardSaves covers the fetch too.
    const auto fetchStarted = clock.now();
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    outcome.rule = std::move(*fetched);
    outcome.layout = rule::detectRuleVersion(outcome.rule.root());
    if (outcome.layout == rule::RuleLayout::Legacy) return outcome;
    auto expiry = expire(outcome.rule, request);
    if (!expiry) return std::unexpected(expiry.error());
    // Kept from the first removal; what `reapply` finds later does not alter it.
    outcome.expiry = std::move(*expiry);
    if (request.dryRun || outcome.expiry.expired.empty()) return outcome;

    // A rival's older copy may bring expired groups back: they go again.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        auto again = expire(fresh, request);
        if (!again) return std::unexpected(again.error());
        std::vector<std::string> back;
        for (auto& address : again->addresses) back.push_back(std::move(address.text));
        return back;
    };
    if (auto guarded = guardSaves(store, clock, fetchStarted, reapply, "не удалены", outcome);
        !guarded)
        return std::unexpected(guarded.error());
    return outcome;
}

}  // namespace tarn::rulecmd
