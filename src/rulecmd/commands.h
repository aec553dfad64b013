#pragma once

#include <ostream>

#include "common/result.h"
#include "rulecmd/rule_options.h"

namespace tarn::rulecmd {

// Exit statuses besides 1 (a failure, reported by the caller) and 2 (a refused command line).
inline constexpr int kDone = 0;
inline constexpr int kNotListed = 3;  // check: the address is not in the rule

// Results go to `out`, notices to `notices`; a failure comes back as an error for the caller to
// show, with the status it picks.
struct Streams {
    std::ostream& out;
    std::ostream& notices;
};

Result<int> runShow(const RuleOptions& options, Streams streams);
Result<int> runCheck(const RuleOptions& options, Streams streams);
Result<int> runApply(const RuleOptions& options, Streams streams);
Result<int> runRestore(const RuleOptions& options, Streams streams);

// Checks the options, then runs the subcommand.
Result<int> runSubcommand(Subcommand subcommand, const RuleOptions& options, Streams streams);

// After the results are written: a failed write is an error too, and one after a save says that
// the rule was saved all the same.
Status finishOutput(std::ostream& out, bool saved);

}  // namespace tarn::rulecmd
