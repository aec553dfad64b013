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
// bits of the last symbol are zero, so every byte string has exactly one accepted text.
Result<std::string> decodeBase64(std::string_view text);
Result<SecretBytes> decodeSecretBase64(std::string_view text);

}  // namespace tarn
