// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/commands.h"
#include "rulecmd/local_date.h"

namespace tarn::rulecmd {

// Checks the raw options, then hands the resulting RuleRun to the function of the chosen
// subcommand, whose result is returned unchanged. No subcommand starts on options that failed the
// check; such an error is marked with the step "options". The helpers below resolve an end date
// and flush the results, turning a failure of either into an error with its step.
Result<int> runSubcommand(Subcommand subcommand, const RuleOptions& options,
                          tool::Process& process) {
    auto run = checkRuleOptions(subcommand, options);
    if (!run) return std::unexpected(atStep("options", run.error()));
    switch (subcommand) {
        case Subcommand::Show:
            return runShow(*run, process);
        case Subcommand::Check:
            return runCheck(*run, process);
        case Subcommand::Apply:
            return runApply(*run, process);
        case Subcommand::Sync:
            return runSync(*run, process);
        case Subcommand::Restore:
            return runRestore(*run, process);
        case Subcommand::LockPath:
            return runLockPath(*run, process);
        case Subcommand::Expire:
            return runExpire(*run, process);
        case Subcommand::Crowdsec:
            return runCrowdsec(*run, process);
    }
    return makeError("неизвестная команда");
}

Result<std::optional<std::chrono::year_month_day>> endDateOf(const RuleRun& run) {
    // No --until is a success with an empty date, not an error.
    if (!run.until) return std::nullopt;
    auto date = resolveEndDate(*run.until, systemNow(), localDateOf);
    if (!date) return std::unexpected(atStep("options", date.error()));
    return *date;
}

// Once the rule is saved, a failed flush has to say so, or the user would take the change for
// lost.
Status finishOutput(tool::Process& process, bool saved) {
    if (process.flushResults()) return {};
    return std::unexpected(Error{saved ? "правило сохранено, но результат не удалось вывести"
                                       : "результат не удалось вывести",
                                 false, "output"});
}

}  // namespace tarn::rulecmd
