// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/driver.h"

#include <iostream>

#include "rulecmd/command_line.h"
#include "rulecmd/commands.h"
#include "rulecmd/error_json.h"

namespace tarn::rulecmd {

// Reads the command line and answers help, version and a refusal at once through `process`;
// otherwise it runs the named subcommand and returns its exit status.
int runTarnRule(tool::Process& process) {
    using Outcome = CommandLine::Outcome;
    const auto line = readCommandLine(process.args());
    switch (line.outcome) {
        case Outcome::Help:
            return process.showUsage(usageText(line.subcommand), process.data());
        case Outcome::Refused:
            return process.refuse(line.message, usageText(line.subcommand));
        case Outcome::Version:
            // Written as the usage listing is: on standard output, status 0.
            return process.showUsage(versionText(), process.data());
        // Only this outcome leaves the switch, so the code below can count on a subcommand to run.
        case Outcome::Run:
            break;
    }
    auto status = runSubcommand(line.subcommand->subcommand, line.options, process);
    if (!status) {
        // With --json the failure goes to the data output first, then process.fail gives the
        // status.
        if (line.options.json) writeErrorJson(process.data(), status.error());
        return process.fail(status.error());
    }
    return *status;
}

}  // namespace tarn::rulecmd
