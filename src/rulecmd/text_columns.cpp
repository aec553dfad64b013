// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/text_columns.h"

#include "common/quote.h"
#include "common/utf8.h"

namespace tarn::rulecmd {

namespace {

// The byte length of the first `characters` characters (an invalid byte counts as one).
size_t prefixBytes(std::string_view text, size_t characters) {
    size_t pos = 0;
    // Stepping by whole sequences means a cut at the returned offset never splits a character.
    for (; pos < text.size() && characters > 0; --characters) pos += decodeUtf8(text, pos).length;
    return pos;
}

}  // namespace

size_t displayWidth(std::string_view text) {
    size_t width = 0;
    // Each decoded sequence counts as one column, so a combining mark or a double-width character
    // also adds just one.
    for (size_t pos = 0; pos < text.size(); ++width) pos += decodeUtf8(text, pos).length;
    return width;
}

std::string padRight(std::string_view text, size_t width) {
    std::string out(text);
    const size_t have = displayWidth(text);
    // Text already at or over the width is returned whole, and the test keeps the unsigned
    // subtraction from wrapping.
    if (have < width) out.append(width - have, ' ');
    return out;
}

std::string padLeft(std::string_view text, size_t width) {
    const size_t have = displayWidth(text);
    std::string out(have < width ? width - have : 0, ' ');
    return out.append(text);
}

std::string shownText(std::string_view text) {
    auto quoted = quote(text);
    // Unescaped text grows only by its two quotes, as abc (3 bytes) becomes 5; the comparison then
    // confirms that the inside is unchanged.
    const bool plain =
        quoted.size() == text.size() + 2 && std::string_view(quoted).substr(1, text.size()) == text;
    return plain ? std::string(text) : quoted;
}

std::string compactJson(const json::Value& value, size_t maxCharacters) {
    auto text = json::write(value);
    // The limit does not count the ellipsis: 5 characters with a limit of 3 come back as 4.
    const size_t cut = prefixBytes(text, maxCharacters);
    if (cut == text.size()) return text;
    text.resize(cut);
    return text + "…";
}

}  // namespace tarn::rulecmd
