#include "cli/run_job.h"

#include "cli/fail.h"
#include "config/config.h"

namespace tarn::cli {

int runJob(const Options& options) {
    auto config = config::loadConfig(options.config);
    if (!config) fail("конфиг: " + config.error().message);
    return 0;
}

}  // namespace tarn::cli
