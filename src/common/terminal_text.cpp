/*
 * Makes text fit to print by rewriting control bytes. A long body is cut before it is escaped, so
 * the limit counts the peer's bytes and the output can be up to four times longer.
 */
#include "common/terminal_text.h"

namespace tarn {
namespace {

bool isEscaped(unsigned char byte) {
    return (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f;
}

}  // namespace

std::string terminalSafe(std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isEscaped(byte)) {
            out += c;
            continue;
        }
        out += "\\x";
        // The high four bits come first: 0x1b gives "1", then "b".
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xf];
    }
    return out;
}

std::string quotedBody(std::string_view body) {
    if (body.size() <= kMaxQuotedBodyBytes) return terminalSafe(body);
    return terminalSafe(body.substr(0, kMaxQuotedBodyBytes)) +
           "… (не показано байт: " + std::to_string(body.size() - kMaxQuotedBodyBytes) + ")";
}

}  // namespace tarn
