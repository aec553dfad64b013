// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <optional>
#include <ostream>

#include "common/result.h"
#include "rulecmd/option_checks.h"
#include "rulecmd/rule_options.h"
#include "tool/process.h"

namespace tarn::rulecmd {

// Exit statuses besides 1 (a failure, reported by the caller) and 2 (a refused command line).
inline constexpr int kDone = 0;
inline constexpr int kNotListed = 3;  // check: the address is not in the rule
// apply, sync --skip-invalid: the feed had invalid lines, left out; the rest was applied (or,
// in a dry run, shown).
inline constexpr int kSkippedInvalid = 4;

// Each subcommand writes its results on the process's standard output (reports for people,
// JSON forms for programs) and its notices on standard error; a failure comes back as an error
// for the caller to show, with the status it picks.
Result<int> runShow(const RuleRun& run, tool::Process& process);
Result<int> runCheck(const RuleRun& run, tool::Process& process);
Result<int> runApply(const RuleRun& run, tool::Process& process);
Result<int> runSync(const RuleRun& run, tool::Process& process);
Result<int> runRestore(const RuleRun& run, tool::Process& process);
Result<int> runLockPath(const RuleRun& run, tool::Process& process);
Result<int> runExpire(const RuleRun& run, tool::Process& process);
Result<int> runCrowdsec(const RuleRun& run, tool::Process& process);

// The day the run's block ends (--until against the local clock now), none without --until; a
// date that has passed or lies too far ahead is refused as an option.
Result<std::optional<std::chrono::year_month_day>> endDateOf(const RuleRun& run);

// Checks the options, then runs the subcommand.
Result<int> runSubcommand(Subcommand subcommand, const RuleOptions& options,
                          tool::Process& process);

// After the results are written: a failed write is an error too, and one after a save says that
// the rule was saved all the same.
Status finishOutput(tool::Process& process, bool saved);

}  // namespace tarn::rulecmd
