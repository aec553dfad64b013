// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "common/secret_bytes.h"

namespace tarn::auth {

// UTF-8 text as UTF-16 little-endian code units, the "Unicode" of NTLM messages. Invalid
// UTF-8 turns into U+FFFD, code points above U+FFFF into surrogate pairs.
std::string utf16le(std::string_view utf8);
// The same into wiped memory, for a password.
SecretBytes utf16leSecret(std::string_view utf8);

// Upper case by the one-to-one Unicode mapping (so the text keeps its length in characters,
// as Windows upper-cases account names); invalid UTF-8 comes out as U+FFFD.
std::string upperCase(std::string_view utf8);

}  // namespace tarn::auth
