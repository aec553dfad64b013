#include "rulecmd/commands.h"

namespace tarn::rulecmd {

Result<int> runSubcommand(Subcommand subcommand, const RuleOptions& options,
                          tool::Process& process) {
    auto run = checkRuleOptions(subcommand, options);
    if (!run) return std::unexpected(run.error());
    switch (subcommand) {
        case Subcommand::Show:
            return runShow(*run, process);
        case Subcommand::Check:
            return runCheck(*run, process);
        case Subcommand::Apply:
            return runApply(*run, process);
        case Subcommand::Restore:
            return runRestore(*run, process);
        case Subcommand::LockPath:
            return runLockPath(*run, process);
    }
    return makeError("неизвестная команда");
}

Status finishOutput(tool::Process& process, bool saved) {
    if (process.flushResults()) return {};
    if (saved) return makeError("правило сохранено, но результат не удалось вывести");
    return makeError("результат не удалось вывести");
}

}  // namespace tarn::rulecmd
