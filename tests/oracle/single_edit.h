// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <string>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/edit_action.h"

// The edits of one address at a time, written straight from the rules of each layout. The tool
// edits through the batch edit alone; these are the model that the tests and harnesses hold the
// batch edit to.
namespace tarn::rule {

// Adds the address to, or deletes it from, the sender groups of a v3 rule, in place; the kind
// decides the group member that lists it. The description names the group to add to when
// descFlag is on. `arena` is that of the rule's document.
Status modifyRuleV3(json::Value& rule, json::Arena& arena, AddressKind kind,
                    const std::string& address, EditAction action, const std::string& desc,
                    bool descFlag);

// Adds or deletes the sender entry {"type": <type of the kind>, "value": address} of a legacy
// rule, in place. Takes the same arguments as modifyRuleV3; the description text is never used,
// but with descFlag on the warning line goes to `warnings` first (a failed write is ignored).
Status modifyRuleLegacy(json::Value& rule, json::Arena& arena, AddressKind kind,
                        const std::string& address, EditAction action, const std::string& desc,
                        bool descFlag, std::ostream& warnings);

}  // namespace tarn::rule
