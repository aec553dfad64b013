// SPDX-License-Identifier: Apache-2.0
#include "cli/option_table.h"
#include "cli/options.h"

namespace tarn::cli {

std::string usageListing(std::string_view programName) {
    std::string out = "Usage of ";
    out.append(programName);
    out += ":\n";
    return out + optionEntries(definitionsOf(optionTable()));
}

}  // namespace tarn::cli
