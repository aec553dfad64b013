// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include "json/json.h"

namespace tarn::rule {

// How replacing one rule object by another changes its top-level members, by name in byte order:
// the members only `restored` has (added), only `current` has (removed), and those both have
// with values that the writer writes differently (changed). "belongingCriteria" counts as
// changed only for what is not its sender list, which the sender difference shows address by
// address. A rule that is no object has none.
struct MemberDifference {
    std::vector<std::string> added, removed, changed;

    bool empty() const { return added.empty() && removed.empty() && changed.empty(); }
};

MemberDifference memberDifference(const json::Value& current, const json::Value& restored);

}  // namespace tarn::rule
