// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "json/json.h"
#include "rulecmd/change_trace.h"
#include "rulecmd/rule_backup.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

// Sends a trace line: writeTraceLine in a run, a recorder in the tests.
using TraceWriter = std::function<void(const std::string& line, bool failed)>;

// The rule at the gateway as every subcommand that saves sees it: each fetch also goes to the
// run's backups when a backup folder is set (the file stays if a save follows), each save waits
// for its backup and is counted, and the trace line of a change is written once its saves and
// looks are over. A subcommand that saves edits the rule only through this store, so every one of
// them is covered the same way.
class SavingStore : public tool::RuleStore {
  public:
    SavingStore(tool::RuleStore& gateway, TraceOrigin origin, std::unique_ptr<RuleBackups> backups,
                TraceWriter writeLine = writeTraceLine);

    Result<json::Document> fetchRule() override;
    Result<json::Document> saveRule(const json::Value& rule) override;

    // From now on the fetches and saves go through `gateway`, a store over the same session: a
    // run that keeps its session for hours sends through one that logs in again (ReloginStore).
    void sendThrough(tool::RuleStore& gateway) { gateway_ = &gateway; }

    // The change held: its line, with the saves made since the last line. Nothing when no save
    // was tried since then (a dry run, a change of nothing).
    void traceChange(const ChangeSummary& change);
    // The run failed: a line naming the step, when a save was tried since the last line.
    void traceFailure(const Error& error);

  private:
    void trace(const SaveRecord& record, const ChangeSummary& change);

    tool::RuleStore* gateway_;
    TraceOrigin origin_;
    std::unique_ptr<RuleBackups> backups_;
    TraceWriter writeLine_;
    bool tried_ = false;  // a save went out since the last line
    int saves_ = 0;       // the saves the gateway took since the last line
};

// One line for the run whose outcome this is, written once its saves and the guard's looks are
// over: `summarize(value)` gives the change of a run that held. Returns the outcome as it is, so
// that a subcommand traces with one call around its edit:
//   auto result = traced(store, applyFeed(store, ...), [&](const ApplyResult& r) { ... });
template <class T, class Summarize>
Result<T> traced(SavingStore& store, Result<T> outcome, const Summarize& summarize) {
    if (outcome) {
        store.traceChange(summarize(*outcome));
    } else {
        store.traceFailure(outcome.error());
    }
    return outcome;
}

}  // namespace tarn::rulecmd
