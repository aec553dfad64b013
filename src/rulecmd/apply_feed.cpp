// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/apply_feed.h"

#include "rule/document.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"
#include "rule/managed_groups.h"
#include "rulecmd/apply_until.h"

namespace tarn::rulecmd {
namespace {

// The feed positions whose outcome changes the rule.
std::vector<size_t> changedPositions(std::span<const rule::EditOutcome> outcomes) {
    std::vector<size_t> changed;
    for (size_t n = 0; n < outcomes.size(); ++n) {
        if (rule::changesRule(outcomes[n])) changed.push_back(n);
    }
    return changed;
}

}  // namespace

std::vector<size_t> addedPositions(std::span<const rule::EditOutcome> outcomes) {
    std::vector<size_t> added;
    for (size_t n = 0; n < outcomes.size(); ++n)
        if (outcomes[n] == rule::EditOutcome::Added) added.push_back(n);
    return added;
}

namespace {

using Removes = std::function<bool(rule::AddressKind, std::string_view)>;

// The feed's addresses that the removal took, each at its first feed position, in feed order.
std::vector<size_t> removedPositions(const rule::FeedIndex& index, const rule::Removal& removal) {
    // Marking by position and then collecting gives feed order whatever the order of
    // removal.addresses, and an address listed there twice is reported once: marks at 3, 1, 3 come
    // out as 1, 3.
    std::vector<bool> removed(index.feed().size());
    for (const auto& address : removal.addresses) {
        const size_t n = index.find(address.kind, address.text);
        if (n != rule::FeedIndex::kNone) removed[n] = true;
    }
    std::vector<size_t> positions;
    for (size_t n = 0; n < removed.size(); ++n)
        if (removed[n]) positions.push_back(n);
    return positions;
}

// Shared by the first edit and the repeat on a fresh rule, so both use the same scope and wrap
// errors alike; only the predicate differs.
Result<rule::Removal> removeScoped(json::Document& rule, const std::string& desc,
                                   const Removes& removes) {
    auto removal = rule::removeFromManagedGroups(rule.root(), rule.arena(), desc, removes);
    if (!removal)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", removal.error())));
    return removal;
}

// A delete from the groups that the description manages: the addresses of the feed go from those
// groups alone, and a managed group left empty goes with them.
Result<ApplyResult> deleteScoped(tool::RuleStore& store, const ApplyRequest& request,
                                 const GuardClock& clock, ApplyResult result,
                                 Milliseconds fetchStarted) {
    if (result.layout == rule::RuleLayout::Legacy)
        return std::unexpected(
            Error{"в правиле старого формата нет групп: удаление с --desc нечем ограничить, ничего "
                  "не сохранено",
                  false, "edit"});
    // The lambdas below hold this index by reference, so it has to live until guardSaves returns.
    const rule::FeedIndex index(request.feed);
    auto removal = removeScoped(result.rule, request.desc, [&](auto kind, auto text) {
        return index.find(kind, text) != rule::FeedIndex::kNone;
    });
    if (!removal) return std::unexpected(removal.error());
    const auto changed = removedPositions(index, *removal);
    // Each position starts as NotFound and only the removed ones are overwritten. A repeated
    // address is marked at its first position: for a feed A, B, A where only A was listed, the
    // outcomes are Deleted, NotFound, NotFound.
    result.outcomes.assign(request.feed.size(), rule::EditOutcome::NotFound);
    for (const size_t n : changed) result.outcomes[n] = rule::EditOutcome::Deleted;
    result.groupsRemoved = std::move(removal->groups);
    if (request.dryRun || changed.empty()) return result;

    // A flag per feed position lets the predicate test an entry directly instead of searching the
    // changed list for each address in the rule.
    std::vector<bool> isChanged(request.feed.size());
    for (const size_t n : changed) isChanged[n] = true;
    // Repeats the delete on a fresh rule for the addresses that the first edit took. Those it
    // removes again were still listed or had come back, and their texts are returned. An address
    // that was NotFound at first and was listed since then is left alone.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        auto again = removeScoped(fresh, request.desc, [&](auto kind, auto text) {
            const size_t n = index.find(kind, text);
            // The kNone test must come first, as isChanged may only be indexed with a feed
            // position.
            return n != rule::FeedIndex::kNone && isChanged[n];
        });
        if (!again) return std::unexpected(again.error());
        std::vector<std::string> back;
        for (const size_t n : removedPositions(index, *again)) back.push_back(request.feed[n].text);
        return back;
    };
    // The saved, attempts, answer and settled values that the report reads come from this call,
    // through the GuardedSaves part of result.
    if (auto guarded = guardSaves(store, clock, fetchStarted, reapply, "не удалены", result);
        !guarded)
        return std::unexpected(guarded.error());
    return result;
}

}  // namespace

// Fetches the rule once and sends the request down one of three paths: a delete with a
// description, an add with an end, or the plain edit below. Each path edits result.rule in place,
// fills the outcomes, and returns early for a dry run or when no address changed; otherwise it
// gives guardSaves a callback that repeats the edit on a fresh rule.
Result<ApplyResult> applyFeed(tool::RuleStore& store, const ApplyRequest& request,
                              std::ostream& notices, const GuardClock& clock) {
    ApplyResult result;
    // Read before the fetch, so the time handed to guardSaves is not later than the rule state it
    // goes with.
    const auto fetchStarted = clock.now();
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    result.rule = std::move(*fetched);
    result.layout = rule::detectRuleVersion(result.rule.root());
    if (request.action == rule::EditAction::Delete && request.descFlag)
        return deleteScoped(store, request, clock, std::move(result), fetchStarted);
    if (request.until)
        return addUntilGuarded(store, request, clock, std::move(result), fetchStarted);
    const rule::FeedIndex index(request.feed);
    auto edited =
        rule::editSenders(result.rule.root(), result.rule.arena(), request.action, request.desc,
                          request.descFlag, rule::FeedLookup(index), notices);
    if (!edited)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", edited.error())));
    result.layout = edited->layout;
    result.outcomes = std::move(edited->outcomes);
    result.groupsRemoved = std::move(edited->groupsRemoved);
    const auto changed = changedPositions(result.outcomes);
    // Twins are looked up before the early return, so a dry run reports them too. A delete leaves
    // them empty.
    if (request.action == rule::EditAction::Add)
        result.twins = rule::findTwins(result.rule.root(), index, changed, kMaxNamedTwins);
    // A delete may drop empty groups without finding an address; that alone is not worth a save.
    if (request.dryRun || changed.empty()) return result;

    // The look after a save edits the fresh rule for the changed addresses alone, through the
    // same index: an add sees which are already present, a delete which are still there.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        // The first edit has already sent its warnings to notices; the repeats must not print them
        // again.
        rule::SilentStream silent;
        auto again = rule::editSenders(fresh.root(), fresh.arena(), request.action, request.desc,
                                       request.descFlag, rule::FeedLookup(index, changed), silent);
        if (!again)
            return std::unexpected(atStep("edit", wrap("изменение правила: ", again.error())));
        std::vector<std::string> missing;
        // An outcome that still changes the rule means the earlier change did not hold. If A and B
        // were added and the fresh rule lists only A, the repeat gives AlreadyPresent for A and
        // Added for B, so B alone is returned.
        for (const size_t n : changedPositions(again->outcomes))
            missing.push_back(request.feed[n].text);
        return missing;
    };
    const bool add = request.action == rule::EditAction::Add;
    if (auto guarded = guardSaves(store, clock, fetchStarted, reapply,
                                  add ? "не добавлены" : "не удалены", result);
        !guarded)
        return std::unexpected(guarded.error());
    return result;
}

}  // namespace tarn::rulecmd
