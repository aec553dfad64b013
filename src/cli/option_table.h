// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>

#include "cli/options.h"
#include "common/option_grammar.h"

namespace tarn::cli {

// The options in the order in which they are defined, each bound to where it keeps its value.
std::span<const OptionField<Options>> optionTable();

}  // namespace tarn::cli
