// SPDX-License-Identifier: Apache-2.0
#include "cli/driver.h"

#include <iostream>
#include <vector>

#include "cli/answer_output.h"
#include "cli/options.h"
#include "cli/run_job.h"

namespace tarn::cli {
namespace {

// The checks, the job and the printed answer; the first error ends the run.
Status checkAndRun(const Options& options, tool::Process& process) {
    auto job = checkOptions(options);
    if (!job) return std::unexpected(job.error());
    auto answer = runJob(*job, process.results());
    if (!answer) return std::unexpected(answer.error());
    return printAnswer(process.data(), answer->root());
}

}  // namespace

int runTarnBlock(tool::Process& process) {
    const std::vector<std::string> args(process.args().begin(), process.args().end());
    const ParseOutcome outcome = parseOptions(args);
    switch (outcome.kind) {
        case ParseOutcome::Kind::Refused:
            return process.refuse(outcome.message, usageListing(process.programName()));
        case ParseOutcome::Kind::Help:
            return process.showUsage(usageListing(process.programName()), std::cerr);
        case ParseOutcome::Kind::Run:
            break;
    }
    if (auto done = checkAndRun(outcome.options, process); !done) return process.fail(done.error());
    return 0;
}

}  // namespace tarn::cli
