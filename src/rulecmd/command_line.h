// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string>

#include "rulecmd/rule_options.h"

namespace tarn::rulecmd {

struct CommandLine {
    enum class Outcome { Run, Help, Refused, Version } outcome = Outcome::Run;
    // The subcommand named; null when the command line names none (help or a refusal of the
    // command as a whole).
    const SubcommandInfo* subcommand = nullptr;
    RuleOptions options;
    std::string message;  // the refusal line, without its line feed
};

// Reads the words after the program name: a subcommand, then its options in tarn-block's
// grammar. "-h", "--help" and "help" ask for the listing of the command, "help SUBCOMMAND" and
// "SUBCOMMAND -h" for that of the subcommand. The subcommand takes no words besides its options,
// so a word left after them is refused rather than passed over. "version", "--version" and
// "-version", alone, ask for the version line.
CommandLine readCommandLine(std::span<const std::string> args);

// The listing of a subcommand, or of the command as a whole for null; ends with a line feed.
std::string usageText(const SubcommandInfo* subcommand);

// The line that "tarn-rule --version" prints, with its line feed.
std::string versionText();

}  // namespace tarn::rulecmd
