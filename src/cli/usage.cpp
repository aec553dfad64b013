#include <algorithm>
#include <vector>

#include "cli/option_table.h"
#include "cli/options.h"

namespace tarn::cli {
namespace {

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

std::string usageListing(std::string_view programName) {
    std::vector<const OptionDefinition*> sorted;
    for (const auto& option : optionTable()) sorted.push_back(&option);
    std::sort(
        sorted.begin(), sorted.end(),
        [](const OptionDefinition* a, const OptionDefinition* b) { return a->name < b->name; });

    std::string out = "Usage of ";
    out.append(programName);
    out += ":\n";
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

}  // namespace tarn::cli
