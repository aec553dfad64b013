// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/commands.h"
#include "rulecmd/expire_groups.h"
#include "rulecmd/expire_report.h"
#include "rulecmd/local_date.h"
#include "rulecmd/run_changes.h"
#include "rulecmd/saving_session.h"

namespace tarn::rulecmd {
namespace {

// Runs `expire` from start to finish: it settles the day to check against, opens a saving session,
// lets expireGroups change the rule and reports the outcome. A legacy rule gets a notice in place
// of the text report, while --json still gets its line. A failed step ends the run with its error.
constexpr const char* kLegacyNotice =
    "в правиле старого формата нет групп: истекать нечему, правило не менялось";

void writeReport(tool::Process& process, const RuleRun& run, const ExpireRequest& request,
                 const ExpireOutcome& outcome) {
    // The report points into `outcome` rather than owning anything, so it must not outlive it. The
    // answer is passed only after a save.
    const ExpireReport report{run.target.id,    outcome.layout,
                              request.today,    &outcome.expiry,
                              request.dryRun,   outcome.saved,
                              outcome.attempts, outcome.saved ? &outcome.answer.root() : nullptr,
                              outcome.settled};
    if (run.json) {
        writeExpireJson(process.data(), report);
    } else if (outcome.layout != rule::RuleLayout::Legacy) {
        writeExpireReport(process.results(), report);
    }
}

}  // namespace

Result<int> runExpire(const RuleRun& run, tool::Process& process) {
    // --now sets the clock of a plan being checked; without it the ends meet today's local date.
    const ExpireRequest request{run.now ? *run.now : localDateOf(systemNow()), run.dryRun};
    auto saving = openSavingSession(run, process);
    if (!saving) return std::unexpected(saving.error());
    // The store is reached through `saving`, which therefore has to live until the work is done.
    auto& store = *saving->store;
    auto outcome = traced(store, expireGroups(store, request, steadyClock()), expireChange);
    if (!outcome) return std::unexpected(outcome.error());
    if (outcome->layout == rule::RuleLayout::Legacy) process.notices() << kLegacyNotice << '\n';
    writeReport(process, run, request, *outcome);
    // A failure to finish the output fails the run even when the rule was already saved.
    if (auto written = finishOutput(process, outcome->saved); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
