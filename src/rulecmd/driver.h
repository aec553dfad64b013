// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tool/process.h"

namespace tarn::rulecmd {

// The whole of tarn-rule inside its guarded process: the subcommand and its options, the
// checks, the subcommand's run. Returns the exit status: 0 done (or the listing asked for),
// 1 a failure, 2 a refused command line, 3 an address that check does not find.
int runTarnRule(tool::Process& process);

}  // namespace tarn::rulecmd
