// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ostream>

#include "json/json.h"
#include "rule/member_diff.h"
#include "rule/sender_diff.h"

namespace tarn::rulecmd {

// What a restore changes: in the sender list, the addresses and the groups that come back and
// that go, each section only when it has something, or one line saying that it stays; then a
// line for each top-level member of the rule that comes, goes or changes.
void writeRestoreDifference(std::ostream& out, const rule::SenderDifference& senders,
                            const rule::MemberDifference& members);

// The same as one line of JSON: "back" and "gone" (the addresses), "groups_back" and
// "groups_gone" (the groups' descriptions), "members" ({"change": "added", "removed" or
// "changed", "name"} in name order), "id", "saved" and "answer" (the answer to the save, null
// without one).
void writeRestoreJson(std::ostream& out, int64_t id, const rule::SenderDifference& senders,
                      const rule::MemberDifference& members, const json::Value* answer);

}  // namespace tarn::rulecmd
