// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "rule/sender_diff.h"
#include "rulecmd/apply_feed.h"
#include "rulecmd/change_trace.h"
#include "rulecmd/expire_groups.h"
#include "rulecmd/sync_feed.h"

namespace tarn::rulecmd {

// What a subcommand's run changed, for its trace line.

// The feed's addresses that the first edit added or deleted, and the groups it removed.
ChangeSummary applyChange(const ApplyRequest& request, const ApplyResult& result);

// The feed's addresses that the sync added, those it took out, and the groups it removed.
ChangeSummary syncChange(const SyncRequest& request, const SyncOutcome& outcome);

// The addresses the expired groups listed, and those groups.
ChangeSummary expireChange(const ExpireOutcome& outcome);

// The addresses that come back and that go, and the groups that go.
ChangeSummary restoreChange(const rule::SenderDifference& senders);

}  // namespace tarn::rulecmd
