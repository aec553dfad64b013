// SPDX-License-Identifier: Apache-2.0
#include "common/option_grammar.h"

#include <algorithm>
#include <optional>

#include "common/option_values.h"
#include "common/quote.h"

namespace tarn {
namespace {

struct NamedWord {
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

// Splits "name=value" at the first "=" after the name's first character.
NamedWord splitName(std::string_view name) {
    // "a=b=c" gives the name "a" and the value "b=c". "a=" has an empty value but hasValue set,
    // which keeps it apart from a plain "a".
    const size_t equals = name.find('=', 1);
    if (equals == std::string_view::npos) return {name, {}, false};
    return {name.substr(0, equals), name.substr(equals + 1), true};
}

// Returns the index rather than the entry, since storeOptionValues uses it to pick the field at
// the same position. The first entry wins if a name occurs twice.
std::optional<size_t> findOption(std::span<const OptionDefinition> table, std::string_view name) {
    for (size_t n = 0; n < table.size(); ++n) {
        if (table[n].name == name) return n;
    }
    return std::nullopt;
}

// The value as the option's kind reads it; the refusal line when it does not read.
std::optional<std::string> convert(const OptionDefinition& option, std::string_view text,
                                   OptionValue& value) {
    const std::string name(option.name);
    switch (option.kind) {
        case OptionKind::Text:
            // Any text is accepted, the empty one included, so this kind is never refused.
            value.text = std::string(text);
            return std::nullopt;
        case OptionKind::Boolean: {
            const auto flag = parseBoolValue(text);
            if (!flag) {
                return "invalid boolean value " + quote(text) + " for -" + name + ": parse error";
            }
            value.flag = *flag;
            return std::nullopt;
        }
        case OptionKind::Integer: {
            const auto number = parseIntValue(text);
            if (!number) {
                const char* reason =
                    number.error() == IntValueError::Range ? "value out of range" : "parse error";
                return "invalid value " + quote(text) + " for flag -" + name + ": " + reason;
            }
            value.integer = *number;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

OptionWords refused(std::string message) {
    OptionWords words;
    words.outcome = OptionWords::Outcome::Refused;
    words.message = std::move(message);
    return words;
}

OptionWords help() {
    OptionWords words;
    words.outcome = OptionWords::Outcome::Help;
    return words;
}

std::string_view typeWord(OptionKind kind) {
    switch (kind) {
        case OptionKind::Text:
            return " string";
        case OptionKind::Integer:
            return " int";
        case OptionKind::Boolean:
            return "";
    }
    return "";
}

}  // namespace

OptionWords readOptionWords(std::span<const OptionDefinition> table,
                            std::span<const std::string> args) {
    OptionWords words;
    size_t next = 0;
    while (next < args.size()) {
        const std::string& word = args[next];
        // An empty word or a lone "-" is no option: it ends the reading and stays unread, so rest
        // points at it.
        if (word.size() < 2 || word[0] != '-') break;
        const size_t dashes = word[1] == '-' ? 2 : 1;
        if (dashes == 2 && word.size() == 2) {
            // The "--" itself is consumed, so rest points at the word after it.
            ++next;
            break;
        }
        ++next;
        const std::string_view rest = std::string_view(word).substr(dashes);
        if (rest.empty() || rest[0] == '-' || rest[0] == '=') {
            return refused("bad flag syntax: " + word);
        }
        const NamedWord named = splitName(rest);
        const auto option = findOption(table, named.name);
        if (!option) {
            // Tested only after the lookup fails, so a table can define its own "h" or "help".
            if (named.name == "h" || named.name == "help") return help();
            return refused("flag provided but not defined: -" + std::string(named.name));
        }
        const OptionDefinition& definition = table[*option];
        std::string_view text = named.value;
        // A boolean never takes the next word: "-v false" sets v to true, and "false" then ends
        // the reading.
        if (definition.kind == OptionKind::Boolean && !named.hasValue) {
            text = "true";
        } else if (!named.hasValue) {
            if (next == args.size()) {
                return refused("flag needs an argument: -" + std::string(named.name));
            }
            // The next word is taken whatever it looks like, so "-n -5" gives n the value -5, and
            // even "--" would be a value here.
            text = args[next++];
        }
        OptionValue value;
        value.option = *option;
        if (auto problem = convert(definition, text, value)) return refused(std::move(*problem));
        words.values.push_back(std::move(value));
    }
    // Equals args.size() when every word was read.
    words.rest = next;
    return words;
}

std::string optionEntries(std::span<const OptionDefinition> table) {
    // Pointers are sorted instead of the entries, so the table keeps the order that the option
    // indexes rely on.
    std::vector<const OptionDefinition*> sorted;
    for (const auto& option : table) sorted.push_back(&option);
    std::ranges::sort(sorted, {}, &OptionDefinition::name);
    std::string out;
    for (const OptionDefinition* option : sorted) {
        out += "  -";
        out.append(option->name);
        out.append(typeWord(option->kind));
        out += "\n    \t";
        out.append(option->help);
        out += '\n';
    }
    return out;
}

}  // namespace tarn
