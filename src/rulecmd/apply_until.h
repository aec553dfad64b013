// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "rulecmd/apply_feed.h"

namespace tarn::rulecmd {

// The add of a block with an end (request.until) for applyFeed, on `result.rule` as fetched when
// the clock read `fetchStarted`: rule::addUntil, then its save guarded by guardSaves.
Result<ApplyResult> addUntilGuarded(tool::RuleStore& store, const ApplyRequest& request,
                                    const GuardClock& clock, ApplyResult result,
                                    Milliseconds fetchStarted);

}  // namespace tarn::rulecmd
