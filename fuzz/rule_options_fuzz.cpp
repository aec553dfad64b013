// SPDX-License-Identifier: Apache-2.0
// tarn-rule command lines as NUL-separated words. Besides not crashing, a command line that is
// accepted must come back unchanged when its subcommand's options are written out again in
// "--name=value" form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nul_words.h"
#include "rulecmd/command_line.h"
#include "rulecmd/option_checks.h"

namespace {

// The subcommand's name, then each of its options with its value after "=".
std::vector<std::string> rewritten(const tarn::rulecmd::CommandLine& line) {
    const auto& options = line.options;
    std::vector<std::string> words{std::string(line.subcommand->name)};
    for (const auto& field : line.subcommand->options) {
        std::string word = "--" + std::string(field.definition.name) + "=";
        switch (field.definition.kind) {
            case tarn::OptionKind::Text:
                word += options.*field.text;
                break;
            case tarn::OptionKind::Integer:
                word += std::to_string(options.*field.integer);
                break;
            case tarn::OptionKind::Boolean:
                word += options.*field.flag ? "true" : "false";
                break;
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Outcome = tarn::rulecmd::CommandLine::Outcome;
    const auto line = tarn::rulecmd::readCommandLine(splitAtNul(data, size));
    if ((line.outcome == Outcome::Refused) == line.message.empty()) std::abort();
    if (line.outcome != Outcome::Run) return 0;
    if (line.subcommand == nullptr) std::abort();
    (void)tarn::rulecmd::checkRuleOptions(line.subcommand->subcommand, line.options);
    const auto again = tarn::rulecmd::readCommandLine(rewritten(line));
    if (again.outcome != Outcome::Run || again.subcommand != line.subcommand ||
        !(again.options == line.options))
        std::abort();
    return 0;
}
