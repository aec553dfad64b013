// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string_view>

#include "common/result.h"

// The reader's error texts; `offset` is the byte offset in the text being read.
namespace tarn::json::detail {

Error endOfInput();
Error unexpectedCharacter(std::string_view text, size_t offset);
Error controlCharacterInString(unsigned char byte, size_t offset);
Error badEscape(size_t offset);
Error numberOutOfRange(size_t offset);
Error tooDeep(size_t offset);
Error tooManyValues(size_t limit, size_t offset);
Error tooMuchText(size_t limit, size_t offset);

}  // namespace tarn::json::detail
