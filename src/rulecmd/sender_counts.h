// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "rule/layout.h"

namespace tarn::rulecmd {

// What the listing and the summary of `show` count in a sender list, and which groups
// `show --desc D` shows.

// The elements of a v3 sender list that the edits file addresses under: objects with an "m" or
// "i" member. Any other element they only carry along.
bool isSenderGroup(const json::Value& element);

// Whether `show --desc D` shows a group whose "d" is the string `description`: D itself, or D
// with an end marker (the same bytes before it), so a dated block of D shows with D.
// The one place that says which descriptions D names.
bool descriptionNames(std::string_view description, std::string_view desc);

// Whether `show` shows the v3 sender element: every group without `desc`, else the groups
// whose "d" is a string that descriptionNames takes.
bool groupShown(const json::Value& element, std::optional<std::string_view> desc);

// A legacy entry's "type" as the listing shows it (escaped or cut when it is no plain text).
std::string legacyTypeText(const json::Value& entry);

struct GroupCount {
    size_t position = 0;                       // in the sender list, from 1
    const json::Value* description = nullptr;  // the group's "d" as it is; null without one
    size_t emails = 0, ips = 0;                // the strings under "m" and "i"
};

struct SenderCounts {
    std::vector<GroupCount> groups;  // v3: the groups shown, in list order
    // v3: the addresses of the groups shown; legacy: the EMailMask and CIDR entries whose value
    // is a string.
    size_t emails = 0, ips = 0;
    size_t entries = 0;                   // legacy: the entries (objects)
    std::map<std::string, size_t> types;  // legacy: entries by legacyTypeText, in byte order
    size_t others = 0;                    // elements of other kinds; none counted under --desc
};

// The counts of the sender list `senders` read by its layout; with `desc`, of a v3 list only
// the groups shown (a legacy list has no groups to pick, and the caller refuses --desc for it).
SenderCounts countSenders(const json::Value& senders, rule::RuleLayout layout,
                          std::optional<std::string_view> desc);

// The counts after "итого: ", as the last line of the listing and of the summary shows them.
std::string totalsText(const SenderCounts& counts, rule::RuleLayout layout);

}  // namespace tarn::rulecmd
