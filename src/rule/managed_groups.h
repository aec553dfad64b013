// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/batch_edit.h"

namespace tarn::rule {

// The groups of a v3 rule that one description manages: the elements of the sender list that are
// objects whose "d", read as a string, is that description byte for byte. A feed owns them; what
// other groups list, an administrator put there by hand.

struct Removal {
    std::vector<Address> addresses;  // in list order; in a group, its e-mail addresses first
    std::vector<RemovedGroup> groups;
};

// Removes from the managed groups of `desc` every string under "m" or "i" that `removes` picks,
// then every managed group that this left with nothing under "m" and "i" (one that was empty
// before stays). Every other element of
// the list keeps its place and its bytes. A rule without a sender list has nothing to remove.
// `arena` is that of the rule's document.
Result<Removal> removeFromManagedGroups(
    json::Value& rule, json::Arena& arena, std::string_view desc,
    const std::function<bool(AddressKind kind, std::string_view text)>& removes);

// The same removal over the groups (objects whose "d" is a string) that `picks` takes by their
// "d", with `removes` told the "d" of the group too: the groups of several descriptions at once.
using PicksGroup = std::function<bool(std::string_view desc)>;
using RemovesFrom =
    std::function<bool(std::string_view desc, AddressKind kind, std::string_view text)>;
Result<Removal> removeFromGroups(json::Value& rule, json::Arena& arena, const PicksGroup& picks,
                                 const RemovesFrom& removes);

}  // namespace tarn::rule
