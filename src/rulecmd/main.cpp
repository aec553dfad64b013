#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "rulecmd/command_line.h"
#include "rulecmd/commands.h"

// The one place that shows a failure and picks the exit status.
int main(int argc, char** argv) {
    // A closed pipe on standard output must show up as a write error, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    using Outcome = tarn::rulecmd::CommandLine::Outcome;
    const auto line = tarn::rulecmd::readCommandLine(args);
    switch (line.outcome) {
        case Outcome::Help:
            std::cout << tarn::rulecmd::usageText(line.subcommand) << std::flush;
            return 0;
        case Outcome::Refused:
            std::cerr << line.message << '\n'
                      << tarn::rulecmd::usageText(line.subcommand) << std::flush;
            return 2;
        case Outcome::Run:
            break;
    }
    auto status = tarn::rulecmd::runSubcommand(line.subcommand->subcommand, line.options,
                                               {std::cout, std::cerr});
    if (!status) {
        std::cout.flush();
        std::cerr << status.error().message << '\n' << std::flush;
        return 1;
    }
    return *status;
}
