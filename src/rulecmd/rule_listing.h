// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ostream>

#include "json/json.h"

namespace tarn::rulecmd {

// The rule as a person reads it: its id, layout and name (when "name" is a string); then every
// element of the sender list numbered from 1: for v3 each group (an object with an "m" or "i"
// member) with its description and its e-mail and IP addresses, for legacy each entry's type
// and value; elements of other kinds as cut compact JSON; and the counts at the end.
void writeRuleListing(std::ostream& out, int64_t id, const json::Value& rule);

}  // namespace tarn::rulecmd
