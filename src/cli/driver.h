#pragma once

namespace tarn::cli {

// The whole program: reads the command line, checks the options, runs the job and prints its
// answer. Every outcome comes back here, which alone writes the failure message on standard
// error; returns the exit status: 0 after the answer or the listing asked for, 1 after a
// failed check or step, 2 when the command line is refused.
int runMain(int argc, char** argv);

}  // namespace tarn::cli
