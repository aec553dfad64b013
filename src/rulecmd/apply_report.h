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
#include "rule/layout.h"
#include "rulecmd/feed.h"

namespace tarn::rulecmd {

// What an `apply` run did, for its report.
struct ApplyReport {
    rule::EditAction action = rule::EditAction::Add;
    int64_t id = 0;
    std::optional<rule::RuleLayout> layout;  // none when the rule was not looked at (empty feed)
    std::span<const rule::Address> feed;     // in feed order
    std::span<const rule::EditOutcome> outcomes;  // one per feed address
    bool dryRun = false;                          // the outcomes say what a save would change
    bool saved = false;
    int attempts = 0;                      // saves made
    const json::Value* answer = nullptr;   // the gateway's answer to the last save, if any
    std::chrono::milliseconds settled{0};  // the guard's waits before its looks, in all
    std::span<const rule::RemovedGroup> groupsRemoved;  // by a delete, in list order
    // An add of a block with an end: the end, the --desc text before its marker, and per feed
    // address whether it moved from a shorter group of that description.
    std::optional<std::chrono::year_month_day> until{};
    std::string_view desc{};
    const std::vector<bool>* extended = nullptr;
    const Feed* skipping = nullptr;             // the feed, when read with --skip-invalid
    const rule::AddressTwins* twins = nullptr;  // of the added addresses, if looked up
};

// The line that ends a report of a run that skipped feed lines: "пропущено неверных строк
// списка: N"; nothing when none was skipped.
void writeSkippedCount(std::ostream& out, const Feed* skipping);

// A line for each group that a delete or sync took (or, in a dry run, would take) with it.
void writeRemovedGroups(std::ostream& out, std::span<const rule::RemovedGroup> groups, bool dryRun);

// The removed groups for the JSON forms: [{"desc", "position"}].
json::Value removedGroupsJson(json::Arena& arena, std::span<const rule::RemovedGroup> groups);

// One line per address with its outcome ("продлён" for one moved from a shorter group), a line
// per added address with another form in the rule (writeTwins), the removed groups, with an end
// the group line ("группа: D [до ДАТА]"), then a summary line, and the count of skipped lines
// (writeSkippedCount).
void writeApplyReport(std::ostream& out, const ApplyReport& report);

// One line of JSON, written by the tool's writer (so its members in byte order): "action",
// "answer" (null when nothing was saved), "attempts", "changed" and "unchanged" (the addresses
// by outcome, in feed order), "groups_removed" (removedGroupsJson), "id", "layout" (null when
// the feed was empty), "saved", "settle_ms"
// (the milliseconds the guard waited before it looked at its saves, in all; 0 without a save);
// with an end also "desc" (the --desc text), "extended" (the addresses moved from a shorter
// group, in feed order; in "changed" too) and "until" ("YYYY-MM-DD");
// "equivalent" and "equivalent_count" when an added address has another form in the rule
// (setTwinsJson); "invalid" and "invalid_count" when run with --skip-invalid
// (setSkippedLinesJson).
void writeApplyJson(std::ostream& out, const ApplyReport& report);

}  // namespace tarn::rulecmd
