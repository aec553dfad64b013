// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "json/json.h"

namespace tarn::rule {

// The group an add files a new address under: the first element of the sender list (null: no
// list) that has the key, and with descFlag on also the description as its "d". Null when none.
json::Value* chooseSenderGroup(json::Value* senders, const std::string& key,
                               const std::string& desc, bool descFlag);

// The group an add appends when none was chosen: "d" (the description, or the default one with
// descFlag off) and the key with a list that holds only the address, made in `arena`.
json::Value newSenderGroup(json::Arena& arena, const std::string& key, const std::string& address,
                           const std::string& desc, bool descFlag);

}  // namespace tarn::rule
