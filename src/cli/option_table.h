#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace tarn::cli {

enum class OptionKind { Text, Integer, Boolean };

struct OptionDefinition {
    std::string_view name;
    OptionKind kind;
    std::string_view help;
    std::string Options::*text;  // where a text option keeps its value; null for the others
};

// The options in the order in which they are defined.
std::span<const OptionDefinition> optionTable();

const OptionDefinition* findOption(std::string_view name);

}  // namespace tarn::cli
