#pragma once

namespace tarn::cli {

// The whole program: reads the command line, checks the options and runs the job.
// Returns the exit status; failures of the job end the process through fail().
int runMain(int argc, char** argv);

}  // namespace tarn::cli
