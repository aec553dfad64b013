// SPDX-License-Identifier: Apache-2.0
#include "json/read_error.h"

#include <cstdio>
#include <string>

#include "common/quote.h"
#include "common/size_text.h"
#include "common/utf8.h"
#include "json/json.h"

namespace tarn::json::detail {
namespace {

// Puts the shared "JSON: " prefix before the cause and the byte offset after it. The Cyrillic
// letters take two bytes each in UTF-8, so with a 20-digit offset the suffix is 40 bytes and its
// terminator, within the 48.
Error atOffset(std::string what, size_t offset) {
    char buf[48];
    std::snprintf(buf, sizeof buf, " (смещение %zu)", offset);
    return Error{"JSON: " + what + buf};
}

}  // namespace

// Carries no offset, since the place is always the end of the text.
Error endOfInput() { return Error{"JSON: неожиданный конец данных"}; }

// `offset` must lie inside `text`; the reader reports endOfInput() instead once no byte is left.
Error unexpectedCharacter(std::string_view text, size_t offset) {
    // One character only: the body may be large and is not ours to echo.
    size_t length = decodeUtf8(text, offset).length;
    return atOffset("неожиданный символ " + quote(text.substr(offset, length)), offset);
}

// `byte` is unsigned so that it widens without a sign: 0x1F prints as U+001F.
Error controlCharacterInString(unsigned char byte, size_t offset) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "управляющий символ U+%04X внутри строки", byte);
    return atOffset(buf, offset);
}

Error badEscape(size_t offset) { return atOffset("неверная escape-последовательность", offset); }

Error numberOutOfRange(size_t offset) { return atOffset("число вне диапазона double", offset); }

Error tooDeep(size_t offset) {
    return atOffset("вложенность глубже " + std::to_string(kMaxDepth) + " уровней", offset);
}

// `limit` comes from the caller's ReadBudget, which may differ from kMaxValues, whereas the depth
// limit above is fixed.
Error tooManyValues(size_t limit, size_t offset) {
    return atOffset("в документе больше " + std::to_string(limit) + " значений", offset);
}

Error tooMuchText(size_t limit, size_t offset) {
    return atOffset("в строках документа больше " + sizeText(limit) + " текста", offset);
}

}  // namespace tarn::json::detail
