// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

#include "common/result.h"
#include "json/json.h"
#include "rulecmd/feed.h"
#include "rulecmd/option_checks.h"

namespace tarn::rulecmd {

// The largest backup read: as large as the largest get-rule answer the client takes in.
inline constexpr size_t kMaxBackupBytes = 256u << 20;

// The feed of `apply` from the file, or from standard input when the path is empty or "-".
Result<Feed> readFeedInput(const std::string& path,
                           FeedReading reading = FeedReading::RefuseInvalid);

// How a run reads its feed: --skip-invalid leaves invalid lines out.
inline FeedReading feedReading(const RuleRun& run) {
    return run.skipInvalid ? FeedReading::SkipInvalid : FeedReading::RefuseInvalid;
}

// The rule object of a backup that `show --json` wrote, from the file or from standard input
// for "-": the file must hold one JSON object and nothing after it.
Result<json::Document> readBackup(const std::string& path);

}  // namespace tarn::rulecmd
