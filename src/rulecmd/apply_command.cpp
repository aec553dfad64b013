// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/apply_feed.h"
#include "rulecmd/apply_report.h"
#include "rulecmd/commands.h"
#include "rulecmd/feed_notes.h"
#include "rulecmd/input_files.h"
#include "rulecmd/local_date.h"
#include "rulecmd/run_changes.h"
#include "rulecmd/saving_session.h"

namespace tarn::rulecmd {
namespace {

// Runs one apply command from its end date and feed through to the report. The feed is read before
// the session opens, so a run whose feed fails or is empty ends without a fetch. Otherwise an
// ApplyRequest goes through applyFeed, and the report views the request, result and feed through
// spans and pointers, so all three must live until it is written. A run that completes returns a
// code set by the feed alone, and a failed step returns its error.
void writeReport(tool::Process& process, const RuleRun& run, const ApplyRequest& request,
                 const ApplyResult& result, const Feed& feed) {
    // The initializers are positional and must keep the member order of ApplyReport. The answer is
    // passed only after a save; the JSON form writes null without one.
    const ApplyReport report{
        request.action, run.target.id,        result.layout,
        request.feed,   result.outcomes,      request.dryRun,
        result.saved,   result.attempts,      result.saved ? &result.answer.root() : nullptr,
        result.settled, result.groupsRemoved, request.until,
        request.desc,   &result.extended,     run.skipInvalid ? &feed : nullptr,
        &result.twins};
    if (run.json) {
        writeApplyJson(process.data(), report);
    } else {
        writeApplyReport(process.results(), report);
    }
}

}  // namespace

Result<int> runApply(const RuleRun& run, tool::Process& process) {
    auto until = endDateOf(run);
    if (!until) return std::unexpected(until.error());
    // The whole feed is read and checked before anything reaches the gateway.
    auto feed = readFeedInput(run.file, feedReading(run));
    if (!feed) return std::unexpected(atStep("feed", feed.error()));
    if (feed->invalidCount > 0) writeSkippedLines(process.notices(), *feed);
    const int done = feed->invalidCount > 0 ? kSkippedInvalid : kDone;
    if (feed->addresses.empty()) {
        process.notices() << kEmptyFeedNotice << '\n';
        if (run.json) {
            // The layout stays unset because the rule was not fetched, and attempts and saved keep
            // their zero defaults.
            ApplyReport empty;
            empty.action = run.action;
            empty.id = run.target.id;
            empty.dryRun = run.dryRun;
            empty.until = *until;
            empty.desc = run.desc;
            if (run.skipInvalid) empty.skipping = &*feed;
            writeApplyJson(process.data(), empty);
        }
        if (auto written = finishOutput(process, false); !written)
            return std::unexpected(written.error());
        return done;
    }
    auto saving = openSavingSession(run, process);
    if (!saving) return std::unexpected(saving.error());
    auto& store = *saving->store;

    ApplyRequest request;
    request.action = run.action;
    request.desc = run.desc;
    // An empty description turns the flag off, and a delete is then not scoped to managed groups.
    request.descFlag = !run.desc.empty();
    request.feed = feed->addresses;
    request.dryRun = run.dryRun;
    request.until = *until;
    // The lambda's done is the ApplyResult and hides the exit code of the same name.
    auto result = traced(store, applyFeed(store, request, process.notices(), steadyClock()),
                         [&](const ApplyResult& done) { return applyChange(request, done); });
    if (!result) return std::unexpected(result.error());
    writeReport(process, run, request, *result, *feed);
    if (auto written = finishOutput(process, result->saved); !written)
        return std::unexpected(written.error());
    return done;
}

}  // namespace tarn::rulecmd
