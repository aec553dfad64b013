// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/ntlm_account.h"
#include "auth/ntlm_challenge.h"
#include "auth/ntlm_user.h"
#include "common/result.h"

// The client's NTLM messages (MS-NLMP 2.2.1), as pure functions: the time and the client
// challenge come in as arguments, so the same input always gives the same bytes.
namespace tarn::auth {

// Negotiate: Unicode, extended session security, target information, 128 and 56 bits, and
// the domain typed before a backslash (upper case, OEM) when there is one. The version field is
// filled although its flag is clear.
Result<std::string> negotiateMessage(const NtlmUser& name);

// Authenticate for a parsed challenge: NTLMv2 with the challenge's flags less
// NEGOTIATE_VERSION; no session key, MIC or version. `fileTime` counts 100 ns since 1601 and
// serves when the challenge carries no time stamp of its own.
Result<std::string> authenticateMessage(const NtlmChallenge& challenge, const NtlmAccount& account,
                                        std::string_view clientChallenge, uint64_t fileTime);

// The whole answer to a received challenge: the account is checked, the challenge parsed and
// refused when it asks for LM_KEY or KEY_EXCH, and then answered.
Result<std::string> answerChallenge(std::string_view challengeMessage, const NtlmAccount& account,
                                    std::string_view clientChallenge, uint64_t fileTime);

}  // namespace tarn::auth
