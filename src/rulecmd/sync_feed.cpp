// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/sync_feed.h"

#include <algorithm>

#include "rule/dated_edits.h"
#include "rule/document.h"
#include "rule/feed_index.h"
#include "rulecmd/apply_feed.h"

namespace tarn::rulecmd {
namespace {

// Syncs the managed groups with a feed in memory first, then saves under the guard if something
// changed. syncOf picks the edit with or without an end date and gives both the same result type,
// sync() adds the deletion limit, and syncFeed fetches, edits and saves. The same sync() serves
// the first edit and each repeat on a fresh rule, so the limit holds for both.
Result<rule::DatedSync> syncOf(json::Document& rule, const SyncRequest& request,
                               const rule::FeedIndex& index) {
    if (request.until)
        return rule::syncUntil(rule.root(), rule.arena(), request.desc, *request.until, index);
    auto synced = rule::syncSenders(rule.root(), rule.arena(), request.desc, index);
    if (!synced) return std::unexpected(synced.error());
    return rule::DatedSync{std::move(*synced), {}};
}

Result<rule::DatedSync> sync(json::Document& rule, const SyncRequest& request,
                             const rule::FeedIndex& index) {
    auto synced = syncOf(rule, request, index);
    if (!synced)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", synced.error())));
    // Checked after the edit, as the number is known just then. The document is already changed at
    // this point, but the error keeps it from being saved. With a limit of 5, a sync that removes
    // 5 addresses passes and one that removes 6 is refused.
    const auto removed = static_cast<uint64_t>(synced->sync.removal.addresses.size());
    if (removed > static_cast<uint64_t>(request.maxDelete))
        return std::unexpected(
            Error{"sync удалил бы адресов: " + std::to_string(removed) + ", больше --max-delete " +
                      std::to_string(request.maxDelete) + "; правило не сохранено",
                  false, "edit"});
    return synced;
}

// What a sync of a fresh rule still had to do: the addresses it added again and took out again.
std::vector<std::string> undone(const SyncRequest& request, const rule::DatedSync& dated) {
    // Outcomes are parallel to the feed, so the index of an added outcome finds its address;
    // removed addresses are not in the feed and come from the removal itself.
    const auto& synced = dated.sync;
    std::vector<std::string> texts;
    for (size_t n = 0; n < synced.outcomes.size(); ++n)
        if (synced.outcomes[n] == rule::EditOutcome::Added) texts.push_back(request.feed[n].text);
    for (const auto& address : synced.removal.addresses) texts.push_back(address.text);
    return texts;
}

}  // namespace

Result<SyncOutcome> syncFeed(tool::RuleStore& store, const SyncRequest& request,
                             const GuardClock& clock) {
    SyncOutcome outcome;
    // Taken before the request goes out, so the time handed to guardSaves includes the fetch
    // itself.
    const auto fetchStarted = clock.now();
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    outcome.rule = std::move(*fetched);
    if (rule::detectRuleVersion(outcome.rule.root()) == rule::RuleLayout::Legacy)
        return std::unexpected(
            Error{"в правиле старого формата нет групп, которыми владел бы список: sync к нему не "
                  "применить, добавляйте и удаляйте адреса через apply",
                  false, "edit"});
    // Built once and captured by the repeat below, so it must outlive guardSaves.
    const rule::FeedIndex index(request.feed);
    auto synced = sync(outcome.rule, request, index);
    if (!synced) return std::unexpected(synced.error());
    outcome.outcomes = std::move(synced->sync.outcomes);
    outcome.removal = std::move(synced->sync.removal);
    outcome.moved = std::move(synced->moved);
    // Runs after the edit and needs the outcomes moved in above: it searches the edited rule for
    // twins of the positions that were added.
    outcome.twins = rule::findTwins(outcome.rule.root(), index, addedPositions(outcome.outcomes),
                                    kMaxNamedTwins);
    // The two parts were moved out of the sync result, so one is put together again to ask it. A
    // move counts by itself: when every address is present and one goes to the group of a new end,
    // nothing is added or removed, yet the rule must be saved.
    const bool changes = rule::SyncResult{outcome.outcomes, outcome.removal}.changesRule() ||
                         std::ranges::find(outcome.moved, true) != outcome.moved.end();
    // A dry run leaves here with complete outcomes, since the edit was made on the local copy.
    if (request.dryRun || !changes) return outcome;

    // Repeats the sync on a newly fetched document and names the addresses it had to add or remove
    // again. The deletion limit applies here too, so a repeat can fail where the first edit
    // passed.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        auto again = sync(fresh, request, index);
        if (!again) return std::unexpected(again.error());
        return undone(request, *again);
    };
    // The outcome is passed in to be filled with the save's results, which the report reads later.
    if (auto guarded =
            guardSaves(store, clock, fetchStarted, reapply, "не добавлены или не удалены", outcome);
        !guarded)
        return std::unexpected(guarded.error());
    return outcome;
}

}  // namespace tarn::rulecmd
