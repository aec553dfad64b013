// SPDX-License-Identifier: Apache-2.0
#include "tool/shown.h"

#include <cstdio>

#include "common/utf8.h"

namespace tarn::tool {
namespace {

// Walks the text one decoded sequence at a time and either copies it or writes an escape in its
// place. Invalid bytes are tested first, then C0 and DEL, then the wider ranges. Backslashes are
// copied as they are, so escapes already in the text stay unchanged.
bool isC0(char32_t c) { return c < 0x20 || c == 0x7f; }

bool isWrittenAsCodepoint(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendEscape(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<size_t>(length));
}

}  // namespace

std::string shown(std::string_view text, LineBreaks breaks) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const auto rune = decodeUtf8(text, pos);
        const auto c = rune.codepoint;
        if (!rune.valid) {
            // The unsigned char cast keeps a byte such as 0xff from being sign-extended where char
            // is signed: it gives \xff, not \xffffffff.
            appendEscape(out, "\\x%02x", static_cast<unsigned char>(text[pos]));
        } else if (isC0(c) && !(breaks == LineBreaks::Keep && (c == '\n' || c == '\t'))) {
            appendEscape(out, "\\x%02x", static_cast<unsigned>(c));
        } else if (isWrittenAsCodepoint(c)) {
            appendEscape(out, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out.append(text.substr(pos, rune.length));
        }
        pos += rune.length;
    }
    return out;
}

}  // namespace tarn::tool
