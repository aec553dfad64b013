// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tool/process.h"

namespace tarn::cli {

// The whole of tarn-block inside its guarded process: reads the command line, checks the
// options, runs the job and prints its answer. Returns the exit status: 0 after the answer or
// the listing asked for, 1 after a failed check or step, 2 when the command line is refused.
int runTarnBlock(tool::Process& process);

}  // namespace tarn::cli
