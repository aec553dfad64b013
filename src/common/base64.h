// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "common/secret_bytes.h"

namespace tarn {

// Standard alphabet with padding (RFC 4648, section 4).
std::string encodeBase64(std::string_view bytes);
// The same, for bytes whose encoding is as secret as they are (a password).
SecretBytes encodeSecretBase64(std::string_view bytes);

// Strict: the length is a multiple of four, padding only at the end, no blanks, and the unused
// bits of the last symbol are zero, so every byte string has exactly one accepted text. What
// peers send in headers is read this way.
Result<std::string> decodeBase64(std::string_view text);
Result<SecretBytes> decodeSecretBase64(std::string_view text);

// The body of a PEM block (RFC 7468): space, tab, carriage return and line feed anywhere are
// passed over, and the unused bits of the last symbol are not looked at, as PEM readers commonly
// do. Stops at the first byte that cannot belong to the text, so a body that runs on into
// unrelated text costs only the bytes before it.
Result<std::string> decodeBase64Lines(std::string_view text);

}  // namespace tarn
