#pragma once

#include <string>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/edit_action.h"

namespace tarn::rule {

// Adds the address to, or deletes it from, the sender groups of a v3 rule, in place; the kind
// decides the group member that lists it. The description names the group to add to when
// descFlag is on. `arena` is that of the rule's document.
Status modifyRuleV3(json::Value& rule, json::Arena& arena, AddressKind kind,
                    const std::string& address, EditAction action, const std::string& desc,
                    bool descFlag);

// The group an add files a new address under: the first element of the sender list (null: no
// list) that has the key, and with descFlag on also the description as its "d". Null when none.
json::Value* chooseSenderGroup(json::Value* senders, const std::string& key,
                               const std::string& desc, bool descFlag);

// The group an add appends when none was chosen: "d" (the description, or the default one with
// descFlag off) and the key with a list that holds only the address, made in `arena`.
json::Value newSenderGroup(json::Arena& arena, const std::string& key, const std::string& address,
                           const std::string& desc, bool descFlag);

}  // namespace tarn::rule
