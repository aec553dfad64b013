// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_text.h"

#include <locale.h>
#include <wctype.h>

#include "common/utf8.h"

namespace tarn::auth {
namespace {

template <class Visit>
void eachCodepoint(std::string_view utf8, Visit visit) {
    for (size_t at = 0; at < utf8.size();) {
        DecodedRune rune = decodeUtf8(utf8, at);
        visit(rune.valid ? rune.codepoint : U'\uFFFD');
        at += rune.length;
    }
}

template <class Out>
void appendUnit(Out& out, uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xff));
    out.push_back(static_cast<char>(unit >> 8));
}

template <class Out>
Out encodeUtf16le(std::string_view utf8) {
    Out out;
    // Two bytes out per byte in is enough: ASCII goes from 1 to 2, and a four-byte sequence
    // becomes a four-byte surrogate pair.
    out.reserve(utf8.size() * 2);
    eachCodepoint(utf8, [&](char32_t c) {
        if (c < 0x10000) {
            appendUnit(out, c);
            return;
        }
        // U+1F600 gives v = 0xf600, hence the units 0xd83d and 0xde00.
        const uint32_t v = c - 0x10000;
        appendUnit(out, 0xd800 + (v >> 10));
        appendUnit(out, 0xdc00 + (v & 0x3ff));
    });
    return out;
}

// glibc builds C.UTF-8 in, so the case table does not depend on installed locales or on
// the user's environment.
char32_t upperCodepoint(char32_t c) {
    // Created once, on first use, and kept for the life of the process.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    // Without that locale only a to z are raised and other letters stay as they are.
    if (unicode == locale_t{}) return c >= U'a' && c <= U'z' ? c - 32 : c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
}

}  // namespace

std::string utf16le(std::string_view utf8) { return encodeUtf16le<std::string>(utf8); }

SecretBytes utf16leSecret(std::string_view utf8) { return encodeUtf16le<SecretBytes>(utf8); }

std::string upperCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodepoint(utf8, [&](char32_t c) { appendUtf8(out, upperCodepoint(c)); });
    return out;
}

}  // namespace tarn::auth
