// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/commands.h"
#include "rulecmd/feed_notes.h"
#include "rulecmd/input_files.h"
#include "rulecmd/run_changes.h"
#include "rulecmd/saving_session.h"
#include "rulecmd/sync_feed.h"
#include "rulecmd/sync_report.h"

namespace tarn::rulecmd {
namespace {

// Carries out one sync from the feed file to the report: the feed is read and checked, the session
// opened, the rule synced and traced, and the result written as text or JSON. The report mostly
// points into the outcome and the feed rather than copying them, so both must stay alive until it
// is written. Its answer is null unless the rule was saved, and the skipped lines are passed on
// just when the run allows them.
void writeReport(tool::Process& process, const RuleRun& run, const SyncRequest& request,
                 const SyncOutcome& outcome, const Feed& feed) {
    const SyncReport report{run.target.id,
                            request.desc,
                            request.feed,
                            outcome.outcomes,
                            &outcome.removal,
                            request.dryRun,
                            outcome.saved,
                            outcome.attempts,
                            outcome.saved ? &outcome.answer.root() : nullptr,
                            outcome.settled,
                            request.until,
                            &outcome.moved,
                            run.skipInvalid ? &feed : nullptr,
                            &outcome.twins};
    if (run.json) {
        writeSyncJson(process.data(), report);
    } else {
        writeSyncReport(process.results(), report);
    }
}

}  // namespace

Result<int> runSync(const RuleRun& run, tool::Process& process) {
    auto until = endDateOf(run);
    if (!until) return std::unexpected(until.error());
    // The whole feed is read and checked before anything reaches the gateway.
    auto feed = readFeedInput(run.file, feedReading(run));
    if (!feed) return std::unexpected(atStep("feed", feed.error()));
    // Told before the checks for an empty feed, so the user sees which lines were skipped even
    // when the run is then refused.
    if (feed->invalidCount > 0) writeSkippedLines(process.notices(), *feed);
    // A feed of invalid lines alone is an empty feed, not a wish to remove everything.
    if (feed->addresses.empty() && feed->invalidCount > 0 && !run.allowEmpty)
        return std::unexpected(Error{"в списке нет ни одного верного адреса (неверных строк: " +
                                         std::to_string(feed->invalidCount) +
                                         "): sync убрал бы все адреса групп \"" + run.desc +
                                         "\"; если так и нужно, добавьте --allow-empty",
                                     false, "feed"});
    // Reached with an empty feed when no line was invalid, as the case with invalid lines has
    // returned above. With --allow-empty both refusals are passed over and the sync goes on with
    // no addresses.
    if (feed->addresses.empty() && !run.allowEmpty)
        return std::unexpected(
            Error{"в списке нет ни одного адреса: sync убрал бы все адреса групп \"" + run.desc +
                      "\"; если так и нужно, добавьте --allow-empty",
                  false, "feed"});

    // Opened after the feed has passed its checks, so a bad file costs no login and no wait for
    // the lock. `saving` owns the lock, the session and the store, and must live as long as
    // `store` is used.
    auto saving = openSavingSession(run, process);
    if (!saving) return std::unexpected(saving.error());
    auto& store = *saving->store;

    // The request views the addresses of `feed` through a span, so `feed` must not be changed or
    // moved from here on.
    const SyncRequest request{run.desc, feed->addresses, run.dryRun, run.maxDelete, *until};
    // The sync has finished when traced() gets its outcome. The trace line is thus written before
    // the report, and a failure to write the output can't lose it.
    auto outcome = traced(store, syncFeed(store, request, steadyClock()),
                          [&](const SyncOutcome& done) { return syncChange(request, done); });
    if (!outcome) return std::unexpected(outcome.error());
    writeReport(process, run, request, *outcome, *feed);
    if (auto written = finishOutput(process, outcome->saved); !written)
        return std::unexpected(written.error());
    // Skipped lines change the exit status even though the sync itself succeeded, so a calling
    // script can tell the two apart.
    return feed->invalidCount > 0 ? kSkippedInvalid : kDone;
}

}  // namespace tarn::rulecmd
