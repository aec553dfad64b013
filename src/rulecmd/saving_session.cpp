// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/saving_session.h"

#include "rulecmd/rule_lock.h"

namespace tarn::rulecmd {

Result<std::optional<FileDescriptor>> lockBatch(const SavingSession& saving, const RuleRun& run,
                                                tool::Process& process) {
    return lockRule(saving.session->lockDir(), saving.session->host(), run.target.id,
                    process.notices());
}

Result<SavingSession> openSavingSession(const RuleRun& run, tool::Process& process, LockHold hold) {
    SavingSession saving;
    auto session = tool::GatewaySession::prepare(run.target);
    if (!session) return std::unexpected(session.error());
    saving.session = std::move(*session);
    if (!run.dryRun && hold == LockHold::WholeRun) {
        auto lock = lockBatch(saving, run, process);
        if (!lock) return std::unexpected(lock.error());
        saving.lock = std::move(*lock);
    }
    if (auto login = saving.session->logIn(); !login) return std::unexpected(login.error());
    return saving;
}

}  // namespace tarn::rulecmd
