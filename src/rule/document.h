// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "json/json.h"
#include "rule/layout.h"

namespace tarn::rule {

// Legacy when the first element of belongingCriteria.recipient is an object with a "type"
// member, v3 otherwise (also for a rule that is not an object at all).
RuleLayout detectRuleVersion(const json::Value& rule);

// The sender list that the edits work on. Makes "belongingCriteria" an object when it is not
// one. Gives the list inside the rule when "sender" is a list, so that changes to its elements
// reach the rule; gives null when "sender" is missing or of another kind: the edits then see an
// empty list, and the old value stays in the rule until setSenderArray replaces it.
// A rule that is not an object has no place for a sender list: that is an error, and the rule
// is left as it was. `arena` is that of the rule's document, as for every edit below.
Result<json::Value*> getSenderArray(json::Value& rule, json::Arena& arena);

// The sender list for reading only: belongingCriteria.sender when both are what the edits take
// them for (an object and a list), null otherwise. Changes nothing.
const json::Value* findSenderArray(const json::Value& rule);

// Stores the list as belongingCriteria.sender, replacing the old value.
Status setSenderArray(json::Value& rule, json::Arena& arena, json::Value list);

}  // namespace tarn::rule
