// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "rule/address.h"
#include "rule/edit_action.h"
#include "rulecmd/end_date.h"
#include "rulecmd/rule_options.h"
#include "tool/option_checks.h"

namespace tarn::rulecmd {

// A subcommand's options, typed, as the checks leave them.
struct RuleRun {
    tool::GatewayTarget target;
    rule::EditAction action = rule::EditAction::Add;   // apply
    rule::Address address;                             // check
    std::string desc;                                  // apply
    std::string file;                                  // apply: the feed; restore: the backup
    bool dryRun = false;                               // apply, restore
    bool json = false;                                 // show, check, apply, restore
    bool force = false;                                // restore
    bool feedForm = false;                             // show --feed
    int64_t maxDelete = 0;                             // sync
    bool allowEmpty = false;                           // sync
    bool summary = false;                              // show --summary
    std::string backupDir;                             // apply, sync, restore: --backup-dir
    std::string_view command;                          // the subcommand's name
    bool skipInvalid = false;                          // apply, sync
    bool once = false;                                 // crowdsec
    int64_t interval = 10;                             // crowdsec: seconds
    std::optional<EndDate> until{};                    // apply add, sync: the end of the block
    std::optional<std::chrono::year_month_day> now{};  // expire: the date of --now
};

// The description that the CrowdSec component's groups carry when --desc names none.
inline constexpr std::string_view kCrowdsecDesc = "CrowdSec";
// The longest --interval: a day.
inline constexpr int64_t kMaxInterval = 86400;

// The options of the subcommand typed, or the message of the first check they fail: --config
// and --id first, then what the subcommand itself needs, then the exclusion of --cacert and
// --insecure. The messages that tarn-block also has are the same checks'.
Result<RuleRun> checkRuleOptions(Subcommand subcommand, const RuleOptions& options);

}  // namespace tarn::rulecmd
