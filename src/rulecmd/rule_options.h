// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "common/option_grammar.h"

namespace tarn::rulecmd {

enum class Subcommand { Show, Check, Apply, Sync, Restore, LockPath, Expire, Crowdsec };

// The options of every subcommand; each subcommand reads only those of its own table.
struct RuleOptions {
    std::string config;
    int64_t id = 0;
    std::string cacert;
    bool insecure = false;
    std::string email, ip;     // check
    std::string action, desc;  // apply
    std::string file;          // apply: the feed; restore: the backup
    bool dryRun = false;       // apply, restore
    bool json = false;         // show, check, apply, restore
    bool force = false;        // restore
    bool feedForm = false;     // show --feed
    // sync: the most addresses it may take out; the largest value, no limit, when not given.
    int64_t maxDelete = std::numeric_limits<int64_t>::max();
    bool allowEmpty = false;  // sync
    bool summary = false;     // show --summary
    std::string backupDir;    // apply, sync, restore: the folder of the backups before each save
    std::string until;        // apply, sync: the end of the block (end_date.h)
    std::string now;          // expire: the clock of a plan being checked
    // apply, sync: leave out and name the invalid lines of the feed instead of refusing it.
    bool skipInvalid = false;
    bool once = false;      // crowdsec: the startup sync alone
    int64_t interval = 10;  // crowdsec: seconds between polls of the Local API

    friend bool operator==(const RuleOptions&, const RuleOptions&) = default;
};

struct SubcommandInfo {
    Subcommand subcommand;
    std::string_view name;
    std::string_view brief;     // what it does, in the command's listing
    std::string_view synopsis;  // the command line in short
    std::string_view summary;   // what it does, in one sentence of its own listing
    std::span<const OptionField<RuleOptions>> options;
};

// In the order the listing shows them.
std::span<const SubcommandInfo> subcommands();

const SubcommandInfo* findSubcommand(std::string_view name);

// The subcommand's name, as the command line gives it.
std::string_view subcommandName(Subcommand subcommand);

}  // namespace tarn::rulecmd
