// Command lines as NUL-separated words, read by both commands. Besides not crashing, a command
// line that is accepted must come back unchanged when its options are written out again in
// "--name=value" form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "common/option_values.h"
#include "rulecmd/command_line.h"
#include "rulecmd/option_checks.h"

namespace {

std::vector<std::string> splitAtNul(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    return words;
}

std::vector<std::string> rewritten(const tarn::cli::Options& o) {
    return {"--config=" + o.config, "-id=" + std::to_string(o.id),
            "--email=" + o.email,   "--ip=" + o.ip,
            "--action=" + o.action, "-desc=" + o.desc,
            "--cacert=" + o.cacert, o.insecure ? "--insecure" : "--insecure=false"};
}

// The subcommand's name, then each of its options with its value after "=".
std::vector<std::string> rewritten(const tarn::rulecmd::CommandLine& line) {
    const auto& options = line.options;
    std::vector<std::string> words{std::string(line.subcommand->name)};
    for (const auto& field : line.subcommand->options) {
        std::string word = "--" + std::string(field.spec.name) + "=";
        switch (field.spec.kind) {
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

void checkBlockCommandLine(const std::vector<std::string>& args) {
    using Kind = tarn::cli::ParseOutcome::Kind;
    const auto outcome = tarn::cli::parseOptions(args);
    if ((outcome.kind == Kind::Refused) == outcome.message.empty()) std::abort();
    if (outcome.kind == Kind::Run) {
        tarn::cli::checkOptions(outcome.options);
        const auto again = tarn::cli::parseOptions(rewritten(outcome.options));
        if (again.kind != Kind::Run || !(again.options == outcome.options)) std::abort();
    }
}

void checkRuleCommandLine(const std::vector<std::string>& args) {
    using Outcome = tarn::rulecmd::CommandLine::Outcome;
    const auto line = tarn::rulecmd::readCommandLine(args);
    if ((line.outcome == Outcome::Refused) == line.message.empty()) std::abort();
    if (line.outcome != Outcome::Run) return;
    if (line.subcommand == nullptr) std::abort();
    tarn::rulecmd::checkRuleOptions(line.subcommand->subcommand, line.options);
    const auto again = tarn::rulecmd::readCommandLine(rewritten(line));
    if (again.outcome != Outcome::Run || again.subcommand != line.subcommand ||
        !(again.options == line.options))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto args = splitAtNul(data, size);
    checkBlockCommandLine(args);
    checkRuleCommandLine(args);
    for (const auto& word : args) {
        const auto number = tarn::parseIntValue(word);
        if (number && tarn::parseIntValue(std::to_string(*number)) != number) std::abort();
    }
    return 0;
}
