/*
 * Ends the process through std::exit, so destructors of the callers' local objects do not run.
 */
#include "cli/fail.h"

#include <cstdio>
#include <cstdlib>

namespace tarn::cli {

void fail(std::string_view message) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::exit(1);
}

}  // namespace tarn::cli
