#include "json/string_text.h"

#include <algorithm>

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

void appendEscapedAscii(std::string& out, unsigned char c) {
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
size_t appendRune(std::string& out, std::string_view text, size_t pos) {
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

void appendString(std::string& out, std::string_view text) {
    size_t i = runEnd<notSafeFlags>(text, 0);
    if (i == text.size()) {
        appendPlainString(out, text);
        return;
    }
    out += '"';
    out.append(text, 0, i);
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            appendEscapedAscii(out, c);
            ++i;
        } else {
            i += appendRune(out, text, i);
        }
        size_t run = i;
        i = runEnd<notSafeFlags>(text, i);
        out.append(text, run, i - run);
    }
    out += '"';
}

}  // namespace tarn::json::detail
