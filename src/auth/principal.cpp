// SPDX-License-Identifier: Apache-2.0
#include "auth/principal.h"

#include "common/quote.h"

namespace tarn::auth {

Result<PrincipalParts> splitPrincipal(std::string_view principal) {
    if (principal.empty()) return makeError("в секции [kerberos] не задан principal");
    const size_t at = principal.rfind('@');
    // Also refuses "@REALM" and "name@", where one side would be empty.
    if (at == std::string_view::npos || at == 0 || at + 1 == principal.size())
        return makeError("principal " + quote(principal) + " должен быть вида service/host@REALM");
    return PrincipalParts{std::string(principal.substr(0, at)),
                          std::string(principal.substr(at + 1))};
}

std::vector<std::string> nameComponents(std::string_view name) {
    std::vector<std::string> components;
    for (;;) {
        const size_t slash = name.find('/');
        // Without a slash this takes the whole rest. "host/" gives "host" and an empty component,
        // and an empty name gives one empty component.
        components.emplace_back(name.substr(0, slash));
        if (slash == std::string_view::npos) return components;
        name.remove_prefix(slash + 1);
    }
}

}  // namespace tarn::auth
