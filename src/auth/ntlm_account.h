// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "auth/ntlm_user.h"
#include "common/secret_bytes.h"

namespace tarn::auth {

// The domain account that the NTLM login hands to its transport: the user name taken apart by
// its form, and the password.
struct NtlmAccount {
    NtlmUser name;
    SecretBytes password;
};

// The account of a configured user name and password. A name with ":" ends at its first colon and
// the rest starts the password, as Basic credentials (RFC 7617) are taken apart: the Basic step
// and the NTLM messages then speak for the same account.
NtlmAccount ntlmAccount(std::string_view userName, std::string_view password);

// "Basic " and the base64 form of the user name as it was typed, ":" and the password: what the
// handshake sends when the server offers neither NTLM nor Negotiate.
SecretBytes basicCredentials(const NtlmAccount& account);

}  // namespace tarn::auth
