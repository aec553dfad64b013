// SPDX-License-Identifier: Apache-2.0
#include "rule/v3_groups.h"

#include "rule/members.h"

namespace tarn::rule {

namespace {

// Finds the group of a v3 sender list that takes a new address, or builds one for the caller to
// append when the search gives null. Both functions use the same "d" key, so a group built with
// descFlag on can match a later search for that description.
constexpr std::string_view kDescription = "d";
constexpr std::string_view kDefaultDescription = "Added by script";

}  // namespace

json::Value* chooseSenderGroup(json::Value* senders, const std::string& key,
                               const std::string& desc, bool descFlag) {
    if (senders == nullptr) return nullptr;
    for (auto& group : senders->elements()) {
        if (!hasMember(group, key)) continue;
        if (descFlag && memberAsString(group, kDescription) != desc) continue;
        return &group;
    }
    return nullptr;
}

json::Value newSenderGroup(json::Arena& arena, const std::string& key, const std::string& address,
                           const std::string& desc, bool descFlag) {
    auto group = json::Value::object();
    // The default text is a constant with static storage and can be borrowed; the caller's desc is
    // made in the arena instead.
    group.set(arena, kDescription,
              descFlag ? json::Value::string(arena, desc)
                       : json::Value::borrowedString(kDefaultDescription));
    auto addresses = json::Value::array();
    addresses.append(arena, json::Value::string(arena, address));
    group.set(arena, key, addresses);
    return group;
}

}  // namespace tarn::rule
