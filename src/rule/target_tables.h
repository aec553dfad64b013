#pragma once

#include <map>
#include <string>

#include "common/result.h"
#include "rule/address.h"

namespace tarn::rule {

// Address kind ("email", "ip") to the member of a v3 sender group that lists addresses of that
// kind.
extern const std::map<std::string, std::string> v3TargetKeys;

// Address kind to the "type" of a legacy sender entry.
extern const std::map<std::string, std::string> legacyTargetTypes;

// The table's value for the address kind, or the error that names an unknown kind.
Result<std::string> lookupTarget(const std::map<std::string, std::string>& table,
                                 const std::string& targetType);

// The tables' values for a kind that both tables hold.
const std::string& v3KeyOf(AddressKind kind);
const std::string& legacyTypeOf(AddressKind kind);

}  // namespace tarn::rule
