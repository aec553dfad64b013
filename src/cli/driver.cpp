#include "cli/driver.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/answer_output.h"
#include "cli/options.h"
#include "cli/process_guard.h"
#include "cli/run_job.h"

namespace tarn::cli {
namespace {

// A failed write to standard error cannot be reported anywhere, so it is not checked.
void writeStderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// The one place where a failure reaches the user: its text and a line feed, then status 1.
int reportFailure(const Error& error) {
    writeStderr(error.message + "\n");
    return 1;
}

// The checks, the job and the printed answer; the first error ends the run.
Status checkAndRun(const Options& options) {
    auto job = checkOptions(options);
    if (!job) return std::unexpected(job.error());
    auto answer = runJob(*job, std::cout);
    if (!answer) return std::unexpected(answer.error());
    return printAnswer(answer->root());
}

}  // namespace

int runMain(int argc, char** argv) {
    if (auto guarded = guardProcess(); !guarded) return reportFailure(guarded.error());
    // A closed pipe on standard output must show up as a write error, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string_view programName = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    const ParseOutcome outcome = parseOptions(args);
    switch (outcome.kind) {
        case ParseOutcome::Kind::Refused:
            writeStderr(outcome.message + "\n" + usageListing(programName));
            return 2;
        case ParseOutcome::Kind::Help:
            writeStderr(usageListing(programName));
            return 0;
        case ParseOutcome::Kind::Run:
            break;
    }
    if (auto done = checkAndRun(outcome.options); !done) return reportFailure(done.error());
    return 0;
}

}  // namespace tarn::cli
