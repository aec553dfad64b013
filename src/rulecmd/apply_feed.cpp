#include "rulecmd/apply_feed.h"

#include <algorithm>

namespace tarn::rulecmd {
namespace {

// Addresses named in the message of a run that gives up; the rest are counted.
constexpr size_t kMaxNamedAddresses = 1000;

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

class Guard {
  public:
    Guard(RuleStore& store, const ApplyRequest& request, const rule::FeedIndex& index,
          ApplyResult& result)
        : store_(store), request_(request), index_(index), result_(result) {}

    Status run(std::vector<size_t> changed, const std::function<void()>& pause) {
        changed_ = std::move(changed);
        if (auto saved = save(); !saved) return saved;
        auto missing = refetchAndReapply();
        while (missing && !missing->empty()) {
            if (result_.attempts == kMaxSaves) return std::unexpected(giveUp(*missing));
            // The rival may be between its own fetch and save: the pause lets it finish, and
            // the rule is looked at anew after it.
            pause();
            missing = refetchAndReapply();
            if (!missing || missing->empty()) break;
            if (auto saved = save(); !saved) return saved;
            missing = refetchAndReapply();
        }
        if (!missing) return std::unexpected(missing.error());
        return {};
    }

  private:
    Status save() {
        auto answer = store_.saveRule(result_.rule.root());
        if (!answer) return std::unexpected(answer.error());
        result_.saved = true;
        ++result_.attempts;
        result_.answer = std::move(*answer);
        return {};
    }

    // Fetches the rule and edits into it the changed addresses that it does not hold: the same
    // batch edit, through the feed's index and for the changed addresses alone, finds them (an
    // add sees which are already present, a delete which are still there) and readies the rule
    // for the next save.
    Result<std::vector<size_t>> refetchAndReapply() {
        // The old tree goes before the new one comes, so that a large rule is held once.
        result_.rule = json::Document();
        auto fresh = store_.fetchRule();
        if (!fresh)
            return std::unexpected(
                wrap("правило сохранено, но проверить его не удалось: ", fresh.error()));
        result_.rule = std::move(*fresh);
        Silent silent;
        auto again = rule::editSenders(result_.rule.root(), result_.rule.arena(), request_.action,
                                       request_.desc, request_.descFlag,
                                       rule::FeedLookup(index_, changed_), silent);
        if (!again) return std::unexpected(wrap("изменение правила: ", again.error()));
        return changedPositions(again->outcomes);
    }

    Error giveUp(const std::vector<size_t>& missing) const {
        const bool add = request_.action == rule::EditAction::Add;
        std::string message = "правило сохранено " + std::to_string(result_.attempts) +
                              " раз, но другой запуск снова и снова сохранял его поверх; " +
                              (add ? "не добавлены" : "не удалены") + " адреса (" +
                              std::to_string(missing.size()) + "):";
        const size_t named = std::min(missing.size(), kMaxNamedAddresses);
        for (size_t n = 0; n < named; ++n)
            message += (n == 0 ? " " : ", ") + index_.feed()[missing[n]].text;
        if (named < missing.size()) message += " и ещё " + std::to_string(missing.size() - named);
        return Error{std::move(message)};
    }

    RuleStore& store_;
    const ApplyRequest& request_;
    const rule::FeedIndex& index_;
    ApplyResult& result_;
    std::vector<size_t> changed_;
};

}  // namespace

Result<ApplyResult> applyFeed(RuleStore& store, const ApplyRequest& request, std::ostream& notices,
                              const std::function<void()>& pause) {
    ApplyResult result;
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    result.rule = std::move(*fetched);
    const rule::FeedIndex index(request.feed);
    auto edited =
        rule::editSenders(result.rule.root(), result.rule.arena(), request.action, request.desc,
                          request.descFlag, rule::FeedLookup(index), notices);
    if (!edited) return std::unexpected(wrap("изменение правила: ", edited.error()));
    result.layout = edited->layout;
    result.outcomes = std::move(edited->outcomes);
    auto changed = changedPositions(result.outcomes);
    // A delete may drop empty groups without finding an address; that alone is not worth a save.
    if (request.dryRun || changed.empty()) return result;
    if (auto guarded = Guard(store, request, index, result).run(std::move(changed), pause);
        !guarded)
        return std::unexpected(guarded.error());
    return result;
}

}  // namespace tarn::rulecmd
