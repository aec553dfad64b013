// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// The option grammar that both commands share: one or two dashes, the value after "=" or as the
// next word, "--" and the first word that is no option end the reading; "h" and "help" ask for
// the listing.

enum class OptionKind { Text, Integer, Boolean };

// One option of a command: its name without dashes, what its value is and its help text.
struct OptionDefinition {
    std::string_view name;
    OptionKind kind;
    std::string_view help;
};

// A value that the command line gives to the option at `option` in the table.
struct OptionValue {
    size_t option = 0;
    std::string text;     // a Text option's value
    int64_t integer = 0;  // an Integer option's value
    bool flag = false;    // a Boolean option's value
};

struct OptionWords {
    enum class Outcome { Run, Help, Refused } outcome = Outcome::Run;
    // In command-line order, so storing them in turn leaves the last value of an option.
    std::vector<OptionValue> values;
    std::string message;  // the refusal line, without its line feed
    // The first word that was not read: the one that ended the reading, or the word after "--".
    size_t rest = 0;
};

// Reads the words from the start as options of the table, until a word ends the reading.
OptionWords readOptionWords(std::span<const OptionDefinition> table,
                            std::span<const std::string> args);

// The listing's entries, in ascending order of the option names: "  -name string" (" int" for an
// integer, nothing for a boolean), then four spaces, a tab and the help text.
std::string optionEntries(std::span<const OptionDefinition> table);

// An option bound to the member of an options structure that keeps its value; the member's type
// follows the kind.
template <class Options>
struct OptionField {
    OptionDefinition definition;
    std::string Options::*text = nullptr;
    int64_t Options::*integer = nullptr;
    bool Options::*flag = nullptr;
};

template <class Options>
std::vector<OptionDefinition> definitionsOf(std::span<const OptionField<Options>> fields) {
    std::vector<OptionDefinition> definitions;
    definitions.reserve(fields.size());
    for (const auto& field : fields) definitions.push_back(field.definition);
    return definitions;
}

template <class Options>
void storeOptionValues(std::span<const OptionField<Options>> fields,
                       const std::vector<OptionValue>& values, Options& options) {
    for (const auto& value : values) {
        const auto& field = fields[value.option];
        switch (field.definition.kind) {
            case OptionKind::Text:
                options.*field.text = value.text;
                break;
            case OptionKind::Integer:
                options.*field.integer = value.integer;
                break;
            case OptionKind::Boolean:
                options.*field.flag = value.flag;
                break;
        }
    }
}

}  // namespace tarn
