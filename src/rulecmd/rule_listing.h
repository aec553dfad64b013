// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "json/json.h"
#include "rule/layout.h"
#include "rulecmd/terminal_lines.h"

namespace tarn::rulecmd {

// How `show` lays out a rule for a person.
struct ListingView {
    // Only the groups that this description names (sender_counts.h); a v3 rule's alone.
    std::optional<std::string_view> desc;
    // The terminal's width: lines are cut to fit it; without it every line is written whole.
    std::optional<size_t> columns;
};

// The rule as a person reads it: its id, layout and name (when "name" is a string); then every
// element of the sender list numbered from 1: for v3 each group (an object with an "m" or "i"
// member) with its description and its e-mail and IP addresses, for legacy each entry's type
// and value; elements of other kinds as cut compact JSON; and the counts at the end. With a
// description only the groups it names, under their own numbers, and their counts.
void writeRuleListing(std::ostream& out, int64_t id, const json::Value& rule,
                      const ListingView& view = {});

// The first line of both views ("правило N, формат F[, имя NAME]"), then the rule's sender list,
// or null after a line saying that it has none.
const json::Value* writeRuleTop(TerminalLines& lines, int64_t id, rule::RuleLayout layout,
                                const json::Value& rule);

}  // namespace tarn::rulecmd
