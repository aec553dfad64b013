#pragma once

#include "cli/options.h"

namespace tarn::cli {

// Runs the steps of one job for options that have passed the checks; returns the exit status.
// A failing step ends the process through fail().
int runJob(const Options& options);

}  // namespace tarn::cli
