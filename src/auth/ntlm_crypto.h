// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "common/secret_bytes.h"

namespace tarn::auth {

// Fails only where MD5 is switched off (a FIPS-only OpenSSL configuration).
Result<std::string> hmacMd5(std::string_view key, std::string_view data);

// NTOWFv2 of MS-NLMP: HMAC-MD5 keyed with MD4 of the Unicode password over the Unicode
// upper-cased user followed by the domain. `domainUtf16` is already UTF-16LE, as the
// challenge's target name arrives. The key, the NT hash and the Unicode password before it
// stay in wiped memory.
Result<SecretBytes> ntowfV2(std::string_view password, std::string_view user,
                            std::string_view domainUtf16);

// Bytes from OpenSSL's cryptographic generator.
Result<std::string> randomBytes(size_t count);

}  // namespace tarn::auth
