// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <optional>

#include "common/file_descriptor.h"
#include "common/result.h"
#include "rulecmd/option_checks.h"
#include "rulecmd/saving_store.h"
#include "tool/gateway_session.h"
#include "tool/process.h"

namespace tarn::rulecmd {

// The gateway session of a subcommand that saves, with the rule's lock, both held until the
// process ends, and the store that the subcommand fetches and saves through (backups and the
// trace line). The lock goes last, after the session; the store, which uses the session, first.
struct SavingSession {
    std::optional<FileDescriptor> lock;
    std::unique_ptr<tool::GatewaySession> session;
    std::unique_ptr<SavingStore> store;
};

// When the rule's lock is taken: for the whole run, or by a run that saves again and again (the
// CrowdSec component) around each batch alone, so that the runs that share the lock on this
// machine are not kept waiting for as long as it runs.
enum class LockHold { WholeRun, PerBatch };

// Prepares the session, opens and checks the backup folder (--backup-dir, else the
// configuration's backup_dir; a dry run checks it and writes nothing), takes the rule's lock (a
// dry run saves nothing, so it waits for no one; nor does a run that locks per batch) and logs
// in.
Result<SavingSession> openSavingSession(const RuleRun& run, tool::Process& process,
                                        LockHold hold = LockHold::WholeRun);

// The rule's lock for one batch of a run that opened its session with LockHold::PerBatch, held
// until the returned descriptor goes.
Result<std::optional<FileDescriptor>> lockBatch(const SavingSession& saving, const RuleRun& run,
                                                tool::Process& process);

}  // namespace tarn::rulecmd
