// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"

namespace tarn::rule {

// A group that an expiry took out of the sender list, or one whose end it could not read.
struct DatedGroup {
    size_t position = 0;  // in the sender list as it was, from 1
    std::string desc;
    std::chrono::year_month_day until;  // the end its marker names (expired groups)
    size_t addresses = 0;               // the strings under "m" and "i" it listed
};

struct Expiry {
    std::vector<DatedGroup> expired;   // in list order
    std::vector<DatedGroup> unparsed;  // in list order; left in the rule
    std::vector<Address> addresses;    // what the expired groups listed, in list order
};

// Removes from a v3 rule's sender list every group (an object whose "d" is a string) whose end
// marker (end_marker.h) names a day before `today`: a block is in force through its last day. The
// group goes whole, with its addresses; every other element keeps its place and its bytes, and a
// group whose "[до " does not read is left and named. A rule without a sender list has nothing to
// expire. `arena` is that of the rule's document.
Result<Expiry> removeExpiredGroups(json::Value& rule, json::Arena& arena,
                                   std::chrono::year_month_day today);

}  // namespace tarn::rule
