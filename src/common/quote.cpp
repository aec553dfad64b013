// SPDX-License-Identifier: Apache-2.0
#include "common/quote.h"

#include <cstdint>
#include <cstdio>

#include "common/utf8.h"

namespace tarn {
namespace {

// The format must suit an unsigned and its result must fit buf: the longest form, \U with eight
// digits, takes 11 bytes with the terminator.
void appendHex(std::string& out, const char* format, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
}

bool isPrintable(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
    if (cp == 0xad || cp == 0x2028 || cp == 0x2029 || cp == 0xfeff) return false;
    if (cp >= 0x200b && cp <= 0x200f) return false;
    // Format characters: the bidirectional embeddings, overrides and isolates among them turn
    // the direction of the text that follows.
    if ((cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2060 && cp <= 0x2064) ||
        (cp >= 0x2066 && cp <= 0x206f))
        return false;
    if (cp >= 0xe000 && cp <= 0xf8ff) return false;
    return true;
}

}  // namespace

std::string quote(std::string_view text) {
    std::string out = "\"";
    size_t pos = 0;
    while (pos < text.size()) {
        auto decoded = decodeUtf8(text, pos);
        if (!decoded.valid) {
            // Shows the byte itself, not the U+FFFD that the decoder returns for it. The cast
            // keeps 0xff from being sign-extended to ffffffff.
            appendHex(out, "\\x%02x", static_cast<unsigned char>(text[pos]));
            pos += 1;
            continue;
        }
        char32_t cp = decoded.codepoint;
        switch (cp) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            default:
                if (isPrintable(cp)) {
                    out.append(text.substr(pos, decoded.length));
                } else if (cp < 0x80) {
                    appendHex(out, "\\x%02x", static_cast<unsigned>(cp));
                } else if (cp < 0x10000) {
                    appendHex(out, "\\u%04x", static_cast<unsigned>(cp));
                } else {
                    appendHex(out, "\\U%08x", static_cast<unsigned>(cp));
                }
        }
        pos += decoded.length;
    }
    out += '"';
    return out;
}

}  // namespace tarn
