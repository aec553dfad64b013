// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "rule/address.h"

namespace tarn::rule {

// The member of a v3 sender group that lists addresses of the kind: "m" for e-mail, "i" for IP.
const std::string& v3KeyOf(AddressKind kind);

// The "type" of a legacy sender entry of the kind: "EMailMask" for e-mail, "CIDR" for IP.
const std::string& legacyTypeOf(AddressKind kind);

}  // namespace tarn::rule
