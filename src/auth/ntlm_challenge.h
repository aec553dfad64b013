// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::auth {

// The parts of a server's Challenge message (MS-NLMP 2.2.1.2) that the answer uses.
struct NtlmChallenge {
    uint32_t flags = 0;
    std::string serverChallenge;           // 8 bytes
    std::string targetName;                // as sent: UTF-16LE under NEGOTIATE_UNICODE
    std::string targetInfo;                // the AV pair list as sent, possibly empty
    std::optional<std::string> timestamp;  // the MsvAvTimestamp value, 8 bytes, when present
};

// Reads a Challenge message; every offset and length is checked against the message, so a
// hostile one fails with its text instead of reading past the end.
Result<NtlmChallenge> parseChallenge(std::string_view message);

}  // namespace tarn::auth
