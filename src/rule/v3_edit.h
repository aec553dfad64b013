#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"

namespace tarn::rule {

// Adds the address to, or deletes it from, the sender groups of a v3 rule, in place.
// targetType is "email" or "ip"; action "add" or "delete" (any other action only makes
// "belongingCriteria" an object). The description names the group to add to when descFlag is on.
Status modifyRuleV3(nlohmann::json& rule, const std::string& targetType, const std::string& address,
                    const std::string& action, const std::string& desc, bool descFlag);

}  // namespace tarn::rule
