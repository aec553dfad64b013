// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tarn::auth {

struct PrincipalParts {
    std::string name;
    std::string realm;
};

// Splits "name@REALM" at its last "@"; both sides must be non-empty, and the name may hold "@".
Result<PrincipalParts> splitPrincipal(std::string_view principal);

// The name components of a principal name: the name cut at every "/".
std::vector<std::string> nameComponents(std::string_view name);

}  // namespace tarn::auth
