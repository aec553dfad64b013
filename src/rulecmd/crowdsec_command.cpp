// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "crowdsec/local_api_client.h"
#include "crowdsec/local_api_target.h"
#include "rulecmd/commands.h"
#include "rulecmd/decision_book.h"
#include "rulecmd/relogin_store.h"
#include "rulecmd/run_changes.h"
#include "rulecmd/saving_session.h"
#include "rulecmd/stop_signals.h"
#include "rulecmd/sync_feed.h"
#include "tool/shown.h"

namespace tarn::rulecmd {
namespace {

// The pause after the n-th fault in a row: 1 s, doubled each time, at most 5 minutes.
constexpr Milliseconds kFirstFaultPause{1000};
constexpr Milliseconds kMaxFaultPause{300'000};
// Refused values named per answer; the rest are counted.
constexpr size_t kMaxNamedSkips = 20;

Milliseconds faultPause(int faults) {
    Milliseconds pause = kFirstFaultPause;
    for (int n = 1; n < faults && pause < kMaxFaultPause; ++n) pause *= 2;
    return std::min(pause, kMaxFaultPause);
}

std::string seconds(Milliseconds time) { return std::to_string((time.count() + 999) / 1000); }

bool stepIs(const Error& error, std::string_view step) {
    return error.step != nullptr && error.step == step;
}

// Errors that no retry mends: the rule has no groups, the book is full.
bool isLasting(const Error& error) { return stepIs(error, "edit") || stepIs(error, "decisions"); }

class Component {
  public:
    Component(const RuleRun& run, tool::Process& process, StopSignals* signals)
        : run_(run), process_(process), signals_(signals) {}

    // The startup sync alone: status 0 when the rule holds the Local API's bans, an error
    // otherwise.
    Result<int> runOnce() {
        if (auto opened = open(); !opened) return std::unexpected(opened.error());
        if (auto polled = poll(); !polled) return std::unexpected(polled.error());
        if (auto saved = save(); !saved) return std::unexpected(saved.error());
        return kDone;
    }

    // Polls until a signal stops it; a fault is a notice and a retry after a growing pause.
    Result<int> runUntilStopped() {
        int faults = 0;
        while (!signals_->asked()) {
            const bool opening = !saving_.session;
            auto step = opening ? open() : cycle();
            if (!step) {
                // Of the opening, only the login is worth another try: the rest is configuration.
                if (isLasting(step.error()) || (opening && !stepIs(step.error(), "login")))
                    return std::unexpected(step.error());
                const auto pause = faultPause(++faults);
                notice(step.error().message + "; повтор через " + seconds(pause) + " с");
                signals_->pause(pause);
                continue;
            }
            if (opening) continue;  // the first poll comes at once
            faults = 0;
            signals_->pause(std::chrono::seconds(run_.interval));
        }
        notice("остановлен по сигналу");
        return kDone;
    }

  private:
    // The gateway's session, logged in, and the Local API's client. A failed login leaves no
    // session, to be opened again.
    Status open() {
        auto saving = openSavingSession(run_, process_, LockHold::PerBatch);
        if (!saving) return std::unexpected(saving.error());
        auto target = crowdsec::checkLocalApiSettings(saving->session->crowdsec());
        if (!target) return std::unexpected(atStep("config", wrap("конфиг: ", target.error())));
        auto api = crowdsec::makeLocalApiClient(*target);
        if (!api) return std::unexpected(atStep("config", api.error()));
        api_ = std::move(*api);
        saving_ = std::move(*saving);
        relogin_ = std::make_unique<ReloginStore>(*saving_.session, process_.notices());
        saving_.store->sendThrough(*relogin_);
        return {};
    }

    // One poll and, when the bans changed or are not saved yet, one batch.
    Status cycle() {
        if (auto polled = poll(); !polled) return polled;
        if (!unsaved_ || signals_->asked()) return {};
        return save();
    }

    // Reads the Local API into the book: the whole state at the start and after any fault (the
    // poll that failed may have moved the key's position in the stream), else what changed.
    Status poll() {
        auto answer = api_->stream(needStartup_);
        auto change = !answer        ? Result<BookChange>(std::unexpected(answer.error()))
                      : needStartup_ ? book_.startWith(*answer)
                                     : book_.apply(*answer, *api_);
        if (!change) {
            needStartup_ = true;
            return std::unexpected(change.error());
        }
        reportSkipped(change->skipped);
        if (needStartup_ || change->added > 0 || change->removed > 0) unsaved_ = true;
        batchKind_ = needStartup_ ? "начальное состояние" : batchKind_;
        needStartup_ = false;
        return {};
    }

    // Makes the managed groups equal to the book: one fetch, one save when the rule differs,
    // under the rule's lock for this batch alone.
    Status save() {
        auto lock = lockBatch(saving_, run_, process_);
        if (!lock) return std::unexpected(lock.error());
        const auto feed = book_.feed();
        const SyncRequest request{run_.desc, feed, false, kNoDeleteLimit};
        auto& store = *saving_.store;
        auto outcome = traced(store, syncFeed(store, request, steadyClock()),
                              [&](const SyncOutcome& done) { return syncChange(request, done); });
        if (!outcome) {
            auto error = outcome.error();
            if (!isLasting(error)) error = wrap("шлюз: ", error);
            return std::unexpected(std::move(error));
        }
        const auto added = std::ranges::count(outcome->outcomes, rule::EditOutcome::Added);
        notice(std::string(batchKind_) + ": блокировок " + std::to_string(book_.values()) +
               "; добавлено " + std::to_string(added) + ", удалено " +
               std::to_string(outcome->removal.addresses.size()) + ", " +
               (outcome->saved ? "правило сохранено" : "правило не сохранено: менять нечего"));
        unsaved_ = false;
        batchKind_ = "изменения";
        return {};
    }

    void reportSkipped(const std::vector<SkippedDecision>& skipped) {
        const size_t named = std::min(skipped.size(), kMaxNamedSkips);
        for (size_t n = 0; n < named; ++n) {
            const auto& decision = skipped[n].decision;
            notice("решение " + std::to_string(decision.id) + " пропущено: значение \"" +
                   decision.value + "\" (область " + decision.scope + "): " + skipped[n].reason);
        }
        if (named < skipped.size())
            notice("пропущено ещё решений с негодными значениями: " +
                   std::to_string(skipped.size() - named));
    }

    // One line on standard error, escaped as a whole so that no text from outside breaks it.
    void notice(const std::string& text) {
        process_.notices() << "crowdsec: " << tool::shown(text) << '\n';
        process_.notices().flush();
    }

    const RuleRun& run_;
    tool::Process& process_;
    StopSignals* signals_;
    SavingSession saving_;
    std::unique_ptr<ReloginStore> relogin_;
    std::unique_ptr<crowdsec::LocalApi> api_;
    DecisionBook book_;
    bool needStartup_ = true;
    bool unsaved_ = false;
    const char* batchKind_ = "начальное состояние";
};

}  // namespace

Result<int> runCrowdsec(const RuleRun& run, tool::Process& process) {
    if (run.once) return Component(run, process, nullptr).runOnce();
    auto signals = StopSignals::install();
    if (!signals) return std::unexpected(signals.error());
    return Component(run, process, signals->get()).runUntilStopped();
}

}  // namespace tarn::rulecmd
