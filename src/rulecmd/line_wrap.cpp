// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/line_wrap.h"

#include "common/utf8.h"

namespace tarn::rulecmd {
namespace {

struct Unit {
    size_t bytes;
    size_t columns;
    bool blank;
};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The characters that a terminal shows two columns wide: the East Asian wide and fullwidth
// blocks and the emoji blocks.
bool isWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115f) || cp == 0x2329 || cp == 0x232a ||
           (cp >= 0x2e80 && cp <= 0xa4cf && cp != 0x303f) || (cp >= 0xac00 && cp <= 0xd7a3) ||
           (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xfe10 && cp <= 0xfe19) ||
           (cp >= 0xfe30 && cp <= 0xfe6f) || (cp >= 0xff00 && cp <= 0xff60) ||
           (cp >= 0xffe0 && cp <= 0xffe6) || (cp >= 0x1f300 && cp <= 0x1f64f) ||
           (cp >= 0x1f900 && cp <= 0x1f9ff) || (cp >= 0x20000 && cp <= 0x2fffd) ||
           (cp >= 0x30000 && cp <= 0x3fffd);
}

// How many hex digits follow the letter of an escape: \x, \u and \U as quote() and shown()
// write them; any other escape is the backslash and one character.
size_t escapeDigits(char letter) {
    switch (letter) {
        case 'x':
            return 2;
        case 'u':
            return 4;
        case 'U':
            return 8;
        default:
            return 0;
    }
}

// The unit at `pos`: an escape whole, else one UTF-8 character (or one byte that is none).
Unit unitAt(std::string_view text, size_t pos) {
    if (text[pos] == '\\' && pos + 1 < text.size()) {
        size_t length = 2;
        const size_t digits = escapeDigits(text[pos + 1]);
        size_t have = 0;
        while (have < digits && pos + 2 + have < text.size() && isHexDigit(text[pos + 2 + have]))
            ++have;
        if (have == digits) length += digits;
        return {length, length, false};
    }
    const auto rune = decodeUtf8(text, pos);
    return {rune.length, rune.valid && isWide(rune.codepoint) ? size_t{2} : size_t{1},
            text[pos] == ' '};
}

}  // namespace

size_t shownColumns(std::string_view shown) {
    size_t columns = 0;
    for (size_t pos = 0; pos < shown.size();) {
        const auto unit = unitAt(shown, pos);
        columns += unit.columns;
        pos += unit.bytes;
    }
    return columns;
}

std::string wrapShownLine(std::string_view shown, size_t columns, size_t indent) {
    if (columns == 0) return std::string(shown);
    if (indent * 2 > columns) indent = 0;
    std::string out;
    size_t pos = 0;
    size_t start = 0;  // the column this piece starts at
    while (true) {
        size_t used = start, end = pos, afterBlank = 0;
        while (end < shown.size()) {
            const auto unit = unitAt(shown, end);
            if (used + unit.columns > columns && end > pos) break;
            used += unit.columns;
            end += unit.bytes;
            // A break here helps only when the rest would start further left than it does.
            if (unit.blank && used > indent) afterBlank = end;
        }
        if (end == shown.size()) return out.append(shown.substr(pos));
        if (afterBlank > pos) end = afterBlank;
        out.append(shown.substr(pos, end - pos));
        out += '\n';
        out.append(indent, ' ');
        pos = end;
        start = indent;
    }
}

}  // namespace tarn::rulecmd
