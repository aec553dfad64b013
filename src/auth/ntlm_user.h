// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarn::auth {

// A user name as typed, taken apart the way the NTLM messages need it.
struct NtlmUser {
    std::optional<std::string> negotiateDomain;  // only from DOMAIN\user; Negotiate message only
    std::string user;                            // the name the Authenticate message carries
    bool domainFromTarget = true;                // domain = the challenge's target name, else empty
};

// DOMAIN\user splits at the first backslash; user@domain stays whole with an empty domain,
// since splitting it would change the NTLMv2 hash; a plain name takes the server's domain.
NtlmUser splitUserName(std::string_view name);

}  // namespace tarn::auth
