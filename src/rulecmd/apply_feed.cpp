#include "rulecmd/apply_feed.h"

#include <algorithm>

namespace tarn::rulecmd {
namespace {

using rule::Address;

// Addresses named in the message of a run that gives up; the rest are counted.
constexpr size_t kMaxNamedAddresses = 1000;

// A stream that drops what it is given: the legacy warning is shown for the first edit only.
class Silent : public std::ostream {
  public:
    Silent() : std::ostream(nullptr) {}
};

class Guard {
  public:
    Guard(tool::RuleStore& store, const ApplyRequest& request, ApplyResult& result,
          const GuardClock& clock, Milliseconds fetched)
        : store_(store), request_(request), result_(result), clock_(clock), fetched_(fetched) {}

    Status run(std::vector<Address> changed) {
        changed_ = std::move(changed);
        if (auto saved = save(); !saved) return saved;
        while (true) {
            settle();
            auto missing = refetchAndReapply();
            if (!missing) return std::unexpected(missing.error());
            if (missing->empty()) return {};
            if (result_.attempts == kMaxSaves) return std::unexpected(giveUp(*missing));
            if (auto saved = save(); !saved) return saved;
        }
    }

  private:
    // Saves the rule as last fetched and edited; the window from that fetch to this save's answer
    // sets how long a rival may still be behind it.
    Status save() {
        auto answer = store_.saveRule(result_.rule.root());
        if (!answer) return std::unexpected(answer.error());
        result_.saved = true;
        ++result_.attempts;
        result_.answer = std::move(*answer);
        window_ = std::max(window_, clock_.now() - fetched_);
        return {};
    }

    void settle() {
        const auto time = jittered(settleTime(window_), clock_.jitter());
        clock_.wait(time);
        result_.settled += time;
    }

    // Fetches the rule and edits into it the changed addresses that it does not hold: the same
    // batch edit finds them (an add sees which are already present, a delete which are still
    // there) and readies the rule for the next save.
    Result<std::vector<Address>> refetchAndReapply() {
        // The old tree goes before the new one comes, so that a large rule is held once.
        result_.rule = json::Document();
        fetched_ = clock_.now();
        auto fresh = store_.fetchRule();
        if (!fresh) {
            // The save went through; what failed is the look at it, whatever step inside it.
            auto error = wrap("правило сохранено, но проверить его не удалось: ", fresh.error());
            error.step = "verify";
            return std::unexpected(std::move(error));
        }
        result_.rule = std::move(*fresh);
        Silent silent;
        auto again = rule::editSenders(result_.rule.root(), result_.rule.arena(), request_.action,
                                       request_.desc, request_.descFlag, changed_, silent);
        if (!again)
            return std::unexpected(atStep("edit", wrap("изменение правила: ", again.error())));
        return changedAddresses(changed_, again->outcomes);
    }

    Error giveUp(const std::vector<Address>& missing) const {
        const bool add = request_.action == rule::EditAction::Add;
        std::string message = "правило сохранено " + std::to_string(result_.attempts) +
                              " раз, но другой запуск снова и снова сохранял его поверх; " +
                              (add ? "не добавлены" : "не удалены") + " адреса (" +
                              std::to_string(missing.size()) + "):";
        const size_t named = std::min(missing.size(), kMaxNamedAddresses);
        for (size_t n = 0; n < named; ++n) message += (n == 0 ? " " : ", ") + missing[n].text;
        if (named < missing.size()) message += " и ещё " + std::to_string(missing.size() - named);
        return Error{std::move(message), false, "verify"};
    }

    tool::RuleStore& store_;
    const ApplyRequest& request_;
    ApplyResult& result_;
    const GuardClock& clock_;
    Milliseconds fetched_;    // when the fetch of the rule to be saved next began
    Milliseconds window_{0};  // the longest fetch-to-save window of the run
    std::vector<Address> changed_;
};

}  // namespace

std::vector<Address> changedAddresses(std::span<const Address> feed,
                                      std::span<const rule::EditOutcome> outcomes) {
    std::vector<Address> changed;
    for (size_t n = 0; n < feed.size() && n < outcomes.size(); ++n) {
        if (rule::changesRule(outcomes[n])) changed.push_back(feed[n]);
    }
    return changed;
}

Result<ApplyResult> applyFeed(tool::RuleStore& store, const ApplyRequest& request,
                              std::ostream& notices, const GuardClock& clock) {
    ApplyResult result;
    const auto fetchStarted = clock.now();
    auto fetched = store.fetchRule();
    if (!fetched) return std::unexpected(fetched.error());
    result.rule = std::move(*fetched);
    auto edited = rule::editSenders(result.rule.root(), result.rule.arena(), request.action,
                                    request.desc, request.descFlag, request.feed, notices);
    if (!edited)
        return std::unexpected(atStep("edit", wrap("изменение правила: ", edited.error())));
    result.layout = edited->layout;
    result.outcomes = std::move(edited->outcomes);
    auto changed = changedAddresses(request.feed, result.outcomes);
    // A delete may drop empty groups without finding an address; that alone is not worth a save.
    if (request.dryRun || changed.empty()) return result;
    if (auto guarded = Guard(store, request, result, clock, fetchStarted).run(std::move(changed));
        !guarded)
        return std::unexpected(guarded.error());
    return result;
}

}  // namespace tarn::rulecmd
