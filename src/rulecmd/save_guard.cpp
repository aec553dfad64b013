// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/save_guard.h"

#include <algorithm>

namespace tarn::rulecmd {
namespace {

// Addresses named in the message of a run that gives up; the rest are counted.
constexpr size_t kMaxNamedAddresses = 1000;

class Guard {
  public:
    Guard(tool::RuleStore& store, const GuardClock& clock, Milliseconds fetched,
          const Reapply& reapply, GuardedSaves& saves)
        : store_(store), clock_(clock), reapply_(reapply), saves_(saves), fetched_(fetched) {}

    Status run(const char* notHeld) {
        if (auto saved = save(); !saved) return saved;
        while (true) {
            settle();
            auto missing = refetchAndReapply();
            if (!missing) return std::unexpected(missing.error());
            if (missing->empty()) return {};
            if (saves_.attempts == kMaxSaves) return std::unexpected(giveUp(*missing, notHeld));
            if (auto saved = save(); !saved) return saved;
        }
    }

  private:
    // Saves the rule as last fetched and edited; the window from that fetch to this save's answer
    // sets how long a rival may still be behind it.
    Status save() {
        auto answer = store_.saveRule(saves_.rule.root());
        if (!answer) return std::unexpected(answer.error());
        saves_.saved = true;
        ++saves_.attempts;
        saves_.answer = std::move(*answer);
        window_ = std::max(window_, clock_.now() - fetched_);
        return {};
    }

    void settle() {
        const auto time = jittered(settleTime(window_), clock_.jitter());
        clock_.wait(time);
        saves_.settled += time;
    }

    Result<std::vector<std::string>> refetchAndReapply() {
        // The old tree goes before the new one comes, so that a large rule is held once.
        saves_.rule = json::Document();
        fetched_ = clock_.now();
        auto fresh = store_.fetchRule();
        if (!fresh) {
            // The save went through; what failed is the look at it, whatever step inside it.
            auto error = wrap("правило сохранено, но проверить его не удалось: ", fresh.error());
            error.step = "verify";
            return std::unexpected(std::move(error));
        }
        saves_.rule = std::move(*fresh);
        return reapply_(saves_.rule);
    }

    Error giveUp(const std::vector<std::string>& missing, const char* notHeld) const {
        std::string message = "правило сохранено " + std::to_string(saves_.attempts) +
                              " раз, но другой запуск снова и снова сохранял его поверх; " +
                              notHeld + " адреса (" + std::to_string(missing.size()) + "):";
        const size_t named = std::min(missing.size(), kMaxNamedAddresses);
        for (size_t n = 0; n < named; ++n) message += (n == 0 ? " " : ", ") + missing[n];
        if (named < missing.size()) message += " и ещё " + std::to_string(missing.size() - named);
        return Error{std::move(message), false, "verify"};
    }

    tool::RuleStore& store_;
    const GuardClock& clock_;
    const Reapply& reapply_;
    GuardedSaves& saves_;
    Milliseconds fetched_;    // when the fetch of the rule to be saved next began
    Milliseconds window_{0};  // the longest fetch-to-save window of the run
};

}  // namespace

Status guardSaves(tool::RuleStore& store, const GuardClock& clock, Milliseconds fetched,
                  const Reapply& reapply, const char* notHeld, GuardedSaves& saves) {
    return Guard(store, clock, fetched, reapply, saves).run(notHeld);
}

}  // namespace tarn::rulecmd
