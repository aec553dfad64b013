// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_user.h"

namespace tarn::auth {

NtlmUser splitUserName(std::string_view name) {
    if (size_t slash = name.find('\\'); slash != std::string_view::npos)
        return {std::string(name.substr(0, slash)), std::string(name.substr(slash + 1)), true};
    if (name.find('@') != std::string_view::npos) return {std::nullopt, std::string(name), false};
    return {std::nullopt, std::string(name), true};
}

}  // namespace tarn::auth
