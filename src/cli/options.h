// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/job.h"
#include "common/result.h"

namespace tarn::cli {

struct Options {
    std::string config;
    int64_t id = 0;
    std::string email, ip, action, desc, cacert;
    bool insecure = false;

    friend bool operator==(const Options&, const Options&) = default;
};

struct ParseOutcome {
    enum class Kind { Run, Help, Refused } kind = Kind::Run;
    Options options;
    std::string message;  // the refusal line, without its line feed
};

// Reads the words after the program name; the first word that is not an option ends the reading.
ParseOutcome parseOptions(const std::vector<std::string>& args);

// The listing shown on a refusal or a request for help, ending with a line feed.
std::string usageListing(std::string_view programName);

// The job the options describe, or the message of the first check that they fail, in the fixed
// order of the checks.
Result<Job> checkOptions(const Options& options);

}  // namespace tarn::cli
