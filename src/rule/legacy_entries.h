// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <string>

#include "json/json.h"

namespace tarn::rule {

// Shown when a description is given for a legacy rule, whose senders have no groups.
extern const char* const kLegacyDescriptionWarning;

// Writes the warning line to `out`; a stream that fails or throws is left in its former state.
void printLegacyDescriptionWarning(std::ostream& out);

// The entry an add appends: {"type": type, "value": address}.
json::Value newSenderEntry(json::Arena& arena, const std::string& type, const std::string& address);

}  // namespace tarn::rule
