// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "common/secret_bytes.h"

namespace tarn::auth {

// MD4 (RFC 1320), which NTLM needs for the password hash. OpenSSL 3 keeps MD4 in its legacy
// provider; that provider is loaded into a library context of our own, so the default context
// that libcurl's TLS uses stays as it is. Where the legacy provider is not installed, the
// portable implementation below serves instead. The digest of a password is the NT hash, a
// password equivalent, so it is kept in wiped memory.
SecretBytes md4(std::string_view data);

// The same digest without OpenSSL.
SecretBytes md4Portable(std::string_view data);

}  // namespace tarn::auth
