// SPDX-License-Identifier: Apache-2.0
#include "json/string_text.h"

#include <algorithm>
#include <limits>

#include "common/utf8.h"
#include "json/byte_scan.h"
#include "json/read_error.h"

namespace tarn::json::detail {
namespace {

constexpr char32_t kReplacement = 0xfffd;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits after "\u" at `pos`.
Result<char32_t> readHex4(std::string_view text, size_t pos) {
    char32_t value = 0;
    for (size_t i = pos; i < pos + 4; ++i) {
        if (i >= text.size()) return std::unexpected(endOfInput());
        int digit = hexValue(text[i]);
        if (digit < 0) return std::unexpected(badEscape(pos - 2));
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

bool isHighSurrogate(char32_t u) { return u >= 0xd800 && u <= 0xdbff; }
bool isLowSurrogate(char32_t u) { return u >= 0xdc00 && u <= 0xdfff; }

// A low surrogate escape right after a high one at `pos`, or 0 when there is none.
char32_t pairedLowSurrogate(std::string_view text, size_t pos) {
    if (text.size() - pos < 6 || text[pos] != '\\' || text[pos + 1] != 'u') return 0;
    auto low = readHex4(text, pos + 2);
    return low && isLowSurrogate(*low) ? *low : 0;
}

// Decodes "\uXXXX" at `pos` (a pair of them for a surrogate pair); returns the offset after.
Result<size_t> readUnicodeEscape(std::string_view text, size_t pos, std::string& out) {
    auto unit = readHex4(text, pos + 2);
    if (!unit) return std::unexpected(unit.error());
    size_t end = pos + 6;
    char32_t codepoint = *unit;
    if (isHighSurrogate(codepoint)) {
        char32_t low = pairedLowSurrogate(text, end);
        if (low != 0) {
            codepoint = 0x10000 + ((codepoint - 0xd800) << 10) + (low - 0xdc00);
            end += 6;
        } else {
            codepoint = kReplacement;
        }
    } else if (isLowSurrogate(codepoint)) {
        codepoint = kReplacement;
    }
    appendUtf8(out, codepoint);
    return end;
}

// Decodes the escape sequence at `pos` (its backslash); returns the offset after it.
Result<size_t> readEscape(std::string_view text, size_t pos, std::string& out) {
    if (pos + 1 >= text.size()) return std::unexpected(endOfInput());
    char simple;
    switch (text[pos + 1]) {
        case '"':
            simple = '"';
            break;
        case '\\':
            simple = '\\';
            break;
        case '/':
            simple = '/';
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            return readUnicodeEscape(text, pos, out);
        default:
            return std::unexpected(badEscape(pos));
    }
    out += simple;
    return pos + 2;
}

// Stands in for the text where only its length is wanted, so that the length is counted by the
// very steps that write the text.
struct LengthCount {
    size_t size = 0;
    void operator+=(char) { ++size; }
    void operator+=(std::string_view text) { size += text.size(); }
    void append(std::string_view, size_t, size_t count) { size += count; }
};

template <class Out>
void appendEscapedAscii(Out& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            // The other control characters, and < > & so that the text is safe inside HTML.
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
    }
}

// Appends the UTF-8 sequence at `pos`, or its escape; returns its length in the text.
template <class Out>
size_t appendRune(Out& out, std::string_view text, size_t pos) {
    auto rune = decodeUtf8(text, pos);
    if (!rune.valid) {
        out += "\\ufffd";
    } else if (rune.codepoint == 0x2028) {
        out += "\\u2028";  // line separators end a line in JavaScript source
    } else if (rune.codepoint == 0x2029) {
        out += "\\u2029";
    } else {
        out.append(text, pos, rune.length);
    }
    return rune.length;
}

// Appends the text of the character at `pos`, one that ends a run of bytes written as they are;
// returns its length in `text`. At most kLongestWrittenCharacter bytes.
template <class Out>
size_t appendCharacter(Out& out, std::string_view text, size_t pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x80) return appendRune(out, text, pos);
    appendEscapedAscii(out, c);
    return 1;
}

}  // namespace

bool TextBudget::take(size_t bytes) {
    if (bytes > limit_ - used_) return false;
    used_ += bytes;
    return true;
}

Result<size_t> readString(std::string_view text, size_t pos, std::string& out, TextBudget& budget) {
    size_t i = pos + 1;
    for (;;) {
        size_t run = i;
        i = runEnd<notPlainFlags>(text, i);
        // A run is charged before it is copied, so a long one never takes memory over budget.
        if (!budget.take(i - run)) return std::unexpected(tooMuchText(budget.limit(), run));
        out.append(text, run, i - run);
        if (i >= text.size()) return std::unexpected(endOfInput());
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '"') return i + 1;
        const size_t before = out.size();
        const size_t at = i;
        if (c == '\\') {
            auto next = readEscape(text, i, out);
            if (!next) return std::unexpected(next.error());
            i = *next;
        } else if (c < 0x20) {
            return std::unexpected(controlCharacterInString(c, i));
        } else {
            auto rune = decodeUtf8(text, i);
            if (rune.valid) {
                out.append(text, i, rune.length);
            } else {
                appendUtf8(out, kReplacement);
            }
            i += rune.length;
        }
        if (!budget.take(out.size() - before))
            return std::unexpected(tooMuchText(budget.limit(), at));
    }
}

// In one step: most strings of a rule need no escape.
void appendPlainString(std::string& out, std::string_view text) {
    const size_t start = out.size();
    const size_t end = start + text.size() + 2;
    // The size handed to the operation is not used: when the string grows, g++ 12's library
    // passes the new capacity instead.
    out.resize_and_overwrite(end, [&](char* data, size_t) {
        data[start] = '"';
        std::copy(text.begin(), text.end(), data + start + 1);
        data[end - 1] = '"';
        return end;
    });
}

size_t writtenStringSize(std::string_view text) {
    size_t size = 2;
    size_t i = 0;
    for (;;) {
        const size_t run = runEnd<notSafeFlags>(text, i);
        size += run - i;
        if (run == text.size()) return size;
        LengthCount written;
        i = run + appendCharacter(written, text, run);
        size += written.size;
    }
}

void StringPieces::open(std::string& out, std::string_view text, bool isName) {
    out += '"';
    text_ = text;
    written_ = 0;
    isName_ = isName;
    open_ = true;
}

bool StringPieces::writeOn(std::string& out, size_t room) {
    size_t pos = written_;
    while (pos < text_.size()) {
        // A run of ASCII may be cut anywhere; a character is written whole or not at all. The
        // scan stops where the room does, so that a long string is read once, not once a piece.
        const std::string_view within = text_.substr(0, pos + std::min(text_.size() - pos, room));
        const size_t run = runEnd<notSafeFlags>(within, pos) - pos;
        out.append(text_, pos, run);
        pos += run;
        room -= run;
        if (pos == text_.size() || room < kLongestWrittenCharacter) break;
        const size_t before = out.size();
        pos += appendCharacter(out, text_, pos);
        room -= out.size() - before;
    }
    written_ = pos;
    if (pos < text_.size()) return false;
    out += isName_ ? "\":" : "\"";
    open_ = false;
    return true;
}

void appendString(std::string& out, std::string_view text) {
    if (runEnd<notSafeFlags>(text, 0) == text.size()) {
        appendPlainString(out, text);
        return;
    }
    StringPieces pieces;
    pieces.open(out, text, false);
    pieces.writeOn(out, std::numeric_limits<size_t>::max());
}

}  // namespace tarn::json::detail
