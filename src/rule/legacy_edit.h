#pragma once

#include <ostream>
#include <string>

#include "common/result.h"
#include "json/json.h"
#include "rule/address.h"
#include "rule/edit_action.h"

namespace tarn::rule {

// Shown when a description is given for a legacy rule, whose senders have no groups.
extern const char* const kLegacyDescriptionWarning;

// Adds or deletes the sender entry {"type": <type of the kind>, "value": address} of a legacy
// rule, in place. Takes the same arguments as modifyRuleV3; the description text is never used,
// but with descFlag on the warning line goes to `warnings` first (a failed write is ignored).
Status modifyRuleLegacy(json::Value& rule, json::Arena& arena, AddressKind kind,
                        const std::string& address, EditAction action, const std::string& desc,
                        bool descFlag, std::ostream& warnings);

// Writes the warning line to `out`; a stream that fails or throws is left in its former state.
void printLegacyDescriptionWarning(std::ostream& out);

// The entry an add appends: {"type": type, "value": address}.
json::Value newSenderEntry(json::Arena& arena, const std::string& type, const std::string& address);

}  // namespace tarn::rule
