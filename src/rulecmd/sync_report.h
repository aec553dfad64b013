// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "rule/address.h"
#include "rule/address_twins.h"
#include "rule/batch_edit.h"
#include "rule/managed_groups.h"
#include "rulecmd/feed.h"

namespace tarn::rulecmd {

// What a `sync` run did, for its report.
struct SyncReport {
    int64_t id = 0;
    std::string_view desc;
    std::span<const rule::Address> feed;          // in feed order
    std::span<const rule::EditOutcome> outcomes;  // per feed address: added or kept
    const rule::Removal* removal = nullptr;       // what left the managed groups
    bool dryRun = false;
    bool saved = false;
    int attempts = 0;
    const json::Value* answer = nullptr;  // the answer to the last save, if any
    std::chrono::milliseconds settled{0};
    // With an end: the end, and per feed address whether it moved into the group of that end.
    std::optional<std::chrono::year_month_day> until{};
    const std::vector<bool>* moved = nullptr;
    const Feed* skipping = nullptr;             // the feed, when read with --skip-invalid
    const rule::AddressTwins* twins = nullptr;  // of the added addresses, if looked up
};

// One line per address added and per address removed, one per added address with another form
// in the rule, one per group removed, then a summary of the counts (added, removed, kept) and
// the save, and the count of skipped lines (writeSkippedCount). With an end, a line per address
// moved ("перенесён") after those added, the group line ("группа: D [до ДАТА]") and the moved
// count in the summary.
void writeSyncReport(std::ostream& out, const SyncReport& report);

// One line of JSON: "action" ("sync"), "added" and "kept" (in feed order), "answer" (null when
// nothing was saved), "attempts", "desc", "groups_removed", "id", "layout" ("v3"), "removed" (in
// rule order), "saved", "settle_ms"; with an end also "moved" (the addresses moved into the group
// of the end from another group of the description, in feed order, in neither "added" nor
// "kept") and "until" ("YYYY-MM-DD"); "equivalent" and "equivalent_count", "invalid" and
// "invalid_count" as the apply report has them.
void writeSyncJson(std::ostream& out, const SyncReport& report);

}  // namespace tarn::rulecmd
