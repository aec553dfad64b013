// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/command_line.h"

#include "common/quote.h"
#include "rulecmd/end_date.h"
#include "tool/version.h"

namespace tarn::rulecmd {
namespace {

// Wide enough for the longest subcommand name and two blanks.
constexpr size_t kNameColumn = 11;

CommandLine help(const SubcommandInfo* subcommand) {
    return {CommandLine::Outcome::Help, subcommand, {}, {}};
}

CommandLine refused(const SubcommandInfo* subcommand, std::string message) {
    return {CommandLine::Outcome::Refused, subcommand, {}, std::move(message)};
}

// Compares the whole word, so a longer word that merely begins like one of these is not a request
// for help.
bool asksForHelp(std::string_view word) {
    return word == "-h" || word == "--h" || word == "-help" || word == "--help";
}

bool asksForVersion(std::string_view word) {
    return word == "version" || word == "-version" || word == "--version";
}

CommandLine version(std::span<const std::string> args) {
    // args[0] is the version word itself, so a second word is already one too many.
    if (args.size() > 1) return refused(nullptr, "лишний аргумент: " + quote(args[1]));
    return {CommandLine::Outcome::Version, nullptr, {}, {}};
}

// Checks come first and storing last: the option words, then a leftover word, then the time
// values. The first problem wins, and a refused line carries no options. Refusals and help keep
// the subcommand, so that the caller can tell which one was meant.
CommandLine readSubcommand(const SubcommandInfo& subcommand, std::span<const std::string> args) {
    const OptionWords words = readOptionWords(definitionsOf(subcommand.options), args);
    switch (words.outcome) {
        case OptionWords::Outcome::Refused:
            return refused(&subcommand, words.message);
        case OptionWords::Outcome::Help:
            return help(&subcommand);
        case OptionWords::Outcome::Run:
            break;
    }
    // rest is the index of the first word that was not read as an option or its value; the refusal
    // names that word alone.
    if (words.rest < args.size())
        return refused(&subcommand, "лишний аргумент: " + quote(args[words.rest]));
    // A time that does not read is a value of the wrong form, refused as an integer's is.
    for (const auto& value : words.values) {
        // value.option is used as an index into subcommand.options, so definitionsOf has to keep
        // the order of that table.
        const auto& name = subcommand.options[value.option].definition.name;
        if (auto problem = timeValueProblem(name, value.text))
            return refused(&subcommand, *problem);
    }
    CommandLine line{CommandLine::Outcome::Run, &subcommand, {}, {}};
    storeOptionValues(subcommand.options, words.values, line.options);
    return line;
}

void appendCommandEntry(std::string& out, std::string_view name, std::string_view brief) {
    out += "  ";
    out.append(name);
    // The name must not be longer than kNameColumn: the sizes are unsigned, and the difference
    // would wrap to a huge count. "version" has 7 characters and gets 4 blanks.
    out.append(kNameColumn - name.size(), ' ');
    out.append(brief);
    out += '\n';
}

std::string commandUsage() {
    std::string out =
        "Использование: tarn-rule КОМАНДА --config ФАЙЛ --id N [параметры]\n\nКоманды:\n";
    // The listing is built from the table, so a new subcommand shows up here by itself; its name
    // has to fit the column.
    for (const auto& info : subcommands()) appendCommandEntry(out, info.name, info.brief);
    // Not a subcommand of the table: it takes no options and reads no configuration.
    appendCommandEntry(out, "version", "версия программы (как и tarn-rule --version)");
    out +=
        "\nПараметры команды: tarn-rule КОМАНДА -h\n"
        "Статус выхода: 0 готово, 1 ошибка, 2 неверная командная строка, 3 адреса нет в правиле "
        "(check)\n";
    return out;
}

}  // namespace

CommandLine readCommandLine(std::span<const std::string> args) {
    if (args.empty()) return refused(nullptr, "не указана команда");
    const std::string& first = args.front();
    // The words for help and version are handled before the table is searched, so a subcommand
    // with one of these names could not be reached.
    if (asksForHelp(first)) return help(nullptr);
    if (asksForVersion(first)) return version(args);
    if (first == "help") {
        if (args.size() == 1) return help(nullptr);
        const auto* subcommand = findSubcommand(args[1]);
        if (subcommand == nullptr)
            return refused(nullptr, "неизвестная команда: " + quote(args[1]));
        return help(subcommand);
    }
    const auto* subcommand = findSubcommand(first);
    if (subcommand == nullptr) return refused(nullptr, "неизвестная команда: " + quote(first));
    // The subcommand's own name is dropped, so the indexes in readSubcommand count from the first
    // word after it.
    return readSubcommand(*subcommand, args.subspan(1));
}

std::string usageText(const SubcommandInfo* subcommand) {
    // Null stands for the command as a whole, which has no synopsis or options of its own.
    if (subcommand == nullptr) return commandUsage();
    std::string out = "Использование: ";
    out.append(subcommand->synopsis);
    out += '\n';
    out.append(subcommand->summary);
    out += "\n\n";
    return out + optionEntries(definitionsOf(subcommand->options));
}

std::string versionText() {
    return "tarn-rule (tarn-block) " + std::string(tool::projectVersion()) + "\n";
}

}  // namespace tarn::rulecmd
