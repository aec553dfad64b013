// SPDX-License-Identifier: Apache-2.0
#include "cli/option_table.h"
#include "cli/options.h"

namespace tarn::cli {

ParseOutcome parseOptions(const std::vector<std::string>& args) {
    const auto table = optionTable();
    const OptionWords words = readOptionWords(definitionsOf(table), args);
    switch (words.outcome) {
        case OptionWords::Outcome::Refused:
            return {ParseOutcome::Kind::Refused, {}, words.message};
        case OptionWords::Outcome::Help:
            return {ParseOutcome::Kind::Help, {}, {}};
        case OptionWords::Outcome::Run:
            break;
    }
    // Reached only when the words were accepted; a refusal or a help request carries default
    // options.
    Options options;
    storeOptionValues(table, words.values, options);
    return {ParseOutcome::Kind::Run, std::move(options), {}};
}

}  // namespace tarn::cli
