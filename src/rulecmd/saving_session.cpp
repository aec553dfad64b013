// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/saving_session.h"

#include <unistd.h>

#include "rulecmd/rule_lock.h"

namespace tarn::rulecmd {
namespace {

// The run's backups, or none without a backup folder. A folder given on the command line wins
// over the configuration's, and its refusal is one of the options; the configuration's is one of
// the configuration.
Result<std::unique_ptr<RuleBackups>> openBackups(const RuleRun& run,
                                                 const tool::GatewaySession& session) {
    const bool given = !run.backupDir.empty();
    const std::string& path = given ? run.backupDir : session.backupDir();
    if (path.empty()) return nullptr;
    auto folder = openBackupFolder(path, ::geteuid());
    if (!folder) {
        return std::unexpected(
            given ? atStep("options", wrap("--backup-dir: ", folder.error()))
                  : atStep("config", wrap("конфиг: backup_dir: ", folder.error())));
    }
    // Tested only after the folder was opened, so a dry run still reports a bad folder but gets no
    // backups to write.
    if (run.dryRun) return nullptr;
    return std::make_unique<RuleBackups>(std::move(*folder), path, run.target.id);
}

// Describes who changes which rule, for the trace: user, host, account, rule id and command.
TraceOrigin originOf(const RuleRun& run, const tool::GatewaySession& session) {
    TraceOrigin origin;
    fillUser(origin);
    origin.host = session.host();
    origin.account = session.accountName();
    origin.id = run.target.id;
    origin.command = run.command;
    return origin;
}

}  // namespace

// The lock is chosen by lock folder, host and rule id, so runs on different rules need not wait
// for each other.
Result<std::optional<FileDescriptor>> lockBatch(const SavingSession& saving, const RuleRun& run,
                                                tool::Process& process) {
    return lockRule(saving.session->lockDir(), saving.session->host(), run.target.id,
                    process.notices());
}

// The order matters: the session supplies the configured backup folder and the lock folder, and
// the store is built on the session. A failure at any step returns before the later ones.
Result<SavingSession> openSavingSession(const RuleRun& run, tool::Process& process, LockHold hold) {
    SavingSession saving;
    auto session = tool::GatewaySession::prepare(run.target);
    if (!session) return std::unexpected(session.error());
    saving.session = std::move(*session);
    auto backups = openBackups(run, *saving.session);
    if (!backups) return std::unexpected(backups.error());
    saving.store = std::make_unique<SavingStore>(*saving.session, originOf(run, *saving.session),
                                                 std::move(*backups));
    // A dry run saves nothing and takes no lock. With any other hold, the lock is left to the
    // caller, who takes it through lockBatch. A lock taken here goes out with the returned
    // session, so it is not released when this function ends.
    if (!run.dryRun && hold == LockHold::WholeRun) {
        auto lock = lockBatch(saving, run, process);
        if (!lock) return std::unexpected(lock.error());
        saving.lock = std::move(*lock);
    }
    // Login comes last, so a bad backup folder or a failed lock ends the run before it, and a run
    // that waits for the lock does not wait with a login already made.
    if (auto login = saving.session->logIn(); !login) return std::unexpected(login.error());
    return saving;
}

}  // namespace tarn::rulecmd
