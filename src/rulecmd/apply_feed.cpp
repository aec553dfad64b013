#include "rulecmd/apply_feed.h"

#include "rule/feed_index.h"
#include "rule/feed_lookup.h"

namespace tarn::rulecmd {
namespace {

// A stream that drops what it is given: the legacy warning is shown for the first edit only.
class Silent : public std::ostream {
  public:
    Silent() : std::ostream(nullptr) {}
};

// The feed positions whose outcome changes the rule.
std::vector<size_t> changedPositions(std::span<const rule::EditOutcome> outcomes) {
    std::vector<size_t> changed;
    for (size_t n = 0; n < outcomes.size(); ++n) {
        if (rule::changesRule(outcomes[n])) changed.push_back(n);
    }
    return changed;
}

}  // namespace

Result<ApplyResult> applyFeed(tool::RuleStore& store, const ApplyRequest& request,
                              std::ostream& notices, const GuardClock& clock) {
    ApplyResult result;
    const auto fetchStarted = clock.now();
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    result.rule = std::move(*fetched);
    const rule::FeedIndex index(request.feed);
    auto edited =
        rule::editSenders(result.rule.root(), result.rule.arena(), request.action, request.desc,
                          request.descFlag, rule::FeedLookup(index), notices);
    if (!edited)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", edited.error())));
    result.layout = edited->layout;
    result.outcomes = std::move(edited->outcomes);
    const auto changed = changedPositions(result.outcomes);
    // A delete may drop empty groups without finding an address; that alone is not worth a save.
    if (request.dryRun || changed.empty()) return result;

    // The look after a save edits the fresh rule for the changed addresses alone, through the
    // same index: an add sees which are already present, a delete which are still there.
    const Reapply reapply = [&](json::Document& fresh) -> Result<std::vector<std::string>> {
        Silent silent;
        auto again = rule::editSenders(fresh.root(), fresh.arena(), request.action, request.desc,
                                       request.descFlag, rule::FeedLookup(index, changed), silent);
        if (!again)
            return std::unexpected(atStep("edit", wrap("изменение правила: ", again.error())));
        std::vector<std::string> missing;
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
