/*
 * Checks the options of a subcommand and hands them, with the streams, to the function that runs
 * it; `finishOutput` is the shared last step that tells whether a report got out.
 */
#include "rulecmd/commands.h"
#include "rulecmd/option_checks.h"

namespace tarn::rulecmd {

Result<int> runSubcommand(Subcommand subcommand, const RuleOptions& options, Streams streams) {
    if (auto problem = checkRuleOptions(subcommand, options)) return makeError(*problem);
    switch (subcommand) {
        case Subcommand::Show:
            return runShow(options, streams);
        case Subcommand::Check:
            return runCheck(options, streams);
        case Subcommand::Apply:
            return runApply(options, streams);
        case Subcommand::Restore:
            return runRestore(options, streams);
    }
    return makeError("неизвестная команда");
}

// A stream keeps its failure state, so this one test also catches writes that failed before the
// flush.
Status finishOutput(std::ostream& out, bool saved) {
    out.flush();
    if (out) return {};
    if (saved) return makeError("правило сохранено, но результат не удалось вывести");
    return makeError("результат не удалось вывести");
}

}  // namespace tarn::rulecmd
