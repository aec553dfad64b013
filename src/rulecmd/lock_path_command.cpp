// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include "rulecmd/commands.h"
#include "rulecmd/rule_lock.h"
#include "tool/gateway_session.h"

namespace tarn::rulecmd {

// Prints the path of the rule's lock file, joined from the folder for the configured lock
// directory and effective user, and a file name made from the gateway host and rule id.
Result<int> runLockPath(const RuleRun& run, tool::Process& process) {
    auto settings = tool::loadSettings(run.target.configPath);
    if (!settings) return std::unexpected(settings.error());
    process.results() << lockFolderPath(settings->lockDir, ::geteuid()) << '/'
                      << lockFileName(settings->host, run.target.id) << '\n';
    // Output that could not be finished fails the run.
    if (auto written = finishOutput(process, false); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
