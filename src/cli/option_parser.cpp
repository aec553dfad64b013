#include <cstddef>

#include "cli/option_table.h"
#include "cli/option_values.h"
#include "cli/options.h"
#include "common/quote.h"

namespace tarn::cli {
namespace {

ParseOutcome refused(std::string message) {
    return {ParseOutcome::Kind::Refused, {}, std::move(message)};
}

ParseOutcome help() { return {ParseOutcome::Kind::Help, {}, {}}; }

struct NamedWord {
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

// Splits "name=value" at the first "=" after the name's first character.
NamedWord splitName(std::string_view name) {
    const size_t equals = name.find('=', 1);
    if (equals == std::string_view::npos) return {name, {}, false};
    return {name.substr(0, equals), name.substr(equals + 1), true};
}

// Stores one option's value; the refusal line when the value is not accepted.
std::optional<std::string> assign(const OptionDefinition& option, std::string_view value,
                                  Options& options) {
    const std::string name(option.name);
    switch (option.kind) {
        case OptionKind::Text:
            options.*option.text = std::string(value);
            return std::nullopt;
        case OptionKind::Boolean: {
            auto flag = parseBoolValue(value);
            if (!flag) {
                return "invalid boolean value " + quote(value) + " for -" + name + ": parse error";
            }
            options.insecure = *flag;
            return std::nullopt;
        }
        case OptionKind::Integer: {
            auto number = parseIntValue(value);
            if (!number) {
                const char* reason =
                    number.error() == IntValueError::Range ? "value out of range" : "parse error";
                return "invalid value " + quote(value) + " for flag -" + name + ": " + reason;
            }
            options.id = *number;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

ParseOutcome parseOptions(const std::vector<std::string>& args) {
    Options options;
    size_t next = 0;
    while (next < args.size()) {
        const std::string& word = args[next];
        if (word.size() < 2 || word[0] != '-') break;
        const size_t dashes = word[1] == '-' ? 2 : 1;
        if (dashes == 2 && word.size() == 2) break;
        ++next;
        const std::string_view rest = std::string_view(word).substr(dashes);
        if (rest.empty() || rest[0] == '-' || rest[0] == '=') {
            return refused("bad flag syntax: " + word);
        }
        const NamedWord named = splitName(rest);
        const OptionDefinition* option = findOption(named.name);
        if (option == nullptr) {
            if (named.name == "h" || named.name == "help") return help();
            return refused("flag provided but not defined: -" + std::string(named.name));
        }
        std::string_view value = named.value;
        if (option->kind == OptionKind::Boolean && !named.hasValue) {
            value = "true";
        } else if (!named.hasValue) {
            if (next == args.size()) {
                return refused("flag needs an argument: -" + std::string(named.name));
            }
            value = args[next++];
        }
        if (auto problem = assign(*option, value, options)) return refused(std::move(*problem));
    }
    return {ParseOutcome::Kind::Run, std::move(options), {}};
}

}  // namespace tarn::cli
