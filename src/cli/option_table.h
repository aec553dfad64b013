#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace tarn::cli {

enum class OptionKind { Text, Integer, Boolean };

struct OptionSpec {
    std::string_view name;
    OptionKind kind;
    std::string_view help;
    std::string Options::*text;  // where a text option keeps its value; null for the others
};

// The options in the order in which they are defined.
std::span<const OptionSpec> optionTable();

const OptionSpec* findOption(std::string_view name);

}  // namespace tarn::cli
