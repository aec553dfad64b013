// SPDX-License-Identifier: Apache-2.0
// The NTLM challenge parser and the answer built from what it accepts. Input: the decoded
// Challenge message as a server could send it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/ntlm_challenge.h"
#include "auth/ntlm_messages.h"

namespace {

// What a parsed challenge holds is a piece of the input, never more.
void checkParsed(const tarn::auth::NtlmChallenge& challenge, size_t size) {
    if (challenge.serverChallenge.size() != 8) __builtin_trap();
    if (challenge.targetName.size() > size || challenge.targetInfo.size() > size) __builtin_trap();
    if (challenge.timestamp && challenge.timestamp->size() != 8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto challenge = tarn::auth::parseChallenge(input);
    if (challenge) checkParsed(*challenge, size);
    static const tarn::auth::NtlmAccount account = tarn::auth::ntlmAccount("CORP\\alice", "secret");
    auto answer = tarn::auth::answerChallenge(input, account, std::string(8, '\x5a'), 0);
    // Whatever is answered must have come from a challenge that parses.
    if (answer && !challenge) __builtin_trap();
    return 0;
}
