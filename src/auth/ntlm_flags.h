// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>

// Negotiate flags and fixed values of MS-NLMP (section 2.2.2.5) that the client uses.
namespace tarn::auth::ntlm {

inline constexpr uint32_t negotiateUnicode = 0x00000001;
inline constexpr uint32_t negotiateLmKey = 0x00000080;
inline constexpr uint32_t negotiateOemDomainSupplied = 0x00001000;
inline constexpr uint32_t negotiateExtendedSessionSecurity = 0x00080000;
inline constexpr uint32_t negotiateTargetInfo = 0x00800000;
inline constexpr uint32_t negotiateVersion = 0x02000000;
inline constexpr uint32_t negotiate128 = 0x20000000;
inline constexpr uint32_t negotiateKeyExch = 0x40000000;
inline constexpr uint32_t negotiate56 = 0x80000000;

inline constexpr std::string_view signature{"NTLMSSP\0", 8};

inline constexpr uint32_t negotiateType = 1;
inline constexpr uint32_t challengeType = 2;
inline constexpr uint32_t authenticateType = 3;

// AV pair identifiers of the target information (section 2.2.2.1).
inline constexpr uint16_t avEol = 0;
inline constexpr uint16_t avTimestamp = 7;

}  // namespace tarn::auth::ntlm
