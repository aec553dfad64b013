// SPDX-License-Identifier: Apache-2.0
#include "tool/mailbox_shape.h"

#include <variant>

#include "common/ascii_case.h"
#include "common/ip_literal.h"

namespace tarn::tool {
namespace {

using Problem = std::optional<std::string>;

// Fixed ranges make the answer independent of the locale, unlike std::isalnum. Bytes from 0x80
// give false, so isAtext and labelProblem admit them separately.
bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322 atext, and every byte of a UTF-8 sequence beyond ASCII (RFC 6531).
bool isAtext(unsigned char c) {
    if (c >= 0x80 || isAsciiLetterOrDigit(c)) return true;
    // The dot is absent from this set because its place matters; dotStringProblem handles it.
    return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

// Takes a single byte, which is enough because both callers accept bytes from 0x80 before reaching
// it, so a message never holds a piece of a UTF-8 sequence.
std::string badCharacter(char c, const char* where) {
    return std::string("недопустимый символ '") + c + "' " + where;
}

// The local part must not be empty, since front() and back() would be undefined; mailboxProblem
// refuses an '@' at position 0 first.
Problem dotStringProblem(std::string_view local) {
    if (local.front() == '.') return "точка в начале локальной части";
    if (local.back() == '.') return "точка в конце локальной части";
    if (local.find("..") != std::string_view::npos) return "две точки подряд в локальной части";
    for (const char c : local)
        if (c != '.' && !isAtext(static_cast<unsigned char>(c)))
            return badCharacter(c, "в локальной части");
    return std::nullopt;
}

// The end of a quoted local part that starts the text (the position after its closing quote),
// or why there is none: qtextSMTP is printable ASCII but '"' and '\', and UTF-8 beyond ASCII;
// quoted-pairSMTP is '\' and one printable ASCII character.
std::variant<size_t, std::string> quotedEnd(std::string_view text) {
    // Starts past the opening quote. For "a\"b"@x the backslash at 2 consumes the quote at 3, the
    // quote at 5 closes, and the result is 6, the position of '@'.
    for (size_t pos = 1; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '"') {
            if (pos == 1) return std::string("пустая локальная часть в кавычках");
            return pos + 1;
        }
        // Other bytes pass unexamined, which relies on the earlier character checks having refused
        // control characters.
        if (c != '\\') continue;
        // Moving onto the escaped character keeps an escaped quote from closing the string. A
        // backslash at the very end has nothing to escape, so the string counts as unclosed.
        if (++pos == text.size()) break;
        const auto escaped = static_cast<unsigned char>(text[pos]);
        if (escaped < 0x20 || escaped > 0x7e)
            return std::string("после \\ в кавычках допустим только печатный символ ASCII");
    }
    return std::string("незакрытая кавычка в локальной части");
}

Problem labelProblem(std::string_view label) {
    // Catches a leading, trailing or doubled dot in the domain, and must precede the front() and
    // back() calls below.
    if (label.empty()) return "пустая метка в домене";
    if (label.size() > kMaxLabelBytes)
        return "метка домена длиннее " + std::to_string(kMaxLabelBytes) + " байт";
    if (label.front() == '-' || label.back() == '-')
        return "дефис в начале или в конце метки домена";
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !isAsciiLetterOrDigit(byte) && c != '-')
            return badCharacter(c, "в домене");
    }
    return std::nullopt;
}

Problem addressLiteralProblem(std::string_view domain) {
    // A lone '[' fails here too, as its last character is not ']', so the size is at least 2 when
    // 2 is subtracted below.
    if (domain.back() != ']') return "нет закрывающей скобки адресного литерала";
    const auto inner = domain.substr(1, domain.size() - 2);
    constexpr std::string_view kIpv6Tag = "IPv6:";
    const bool tagged = inner.size() > kIpv6Tag.size() &&
                        equalsIgnoreCase(inner.substr(0, kIpv6Tag.size()), kIpv6Tag);
    // An IPv6 address needs its tag: [IPv6:::1] is accepted, while [::1] is refused by the second
    // half of the untagged test.
    const bool valid = tagged ? isIpv6Literal(inner.substr(kIpv6Tag.size()))
                              : isIpLiteral(inner) && !isIpv6Literal(inner);
    if (!valid) return "неверный адресный литерал: ожидался [IPv4] или [IPv6:адрес]";
    return std::nullopt;
}

Problem domainProblem(std::string_view domain) {
    if (domain.empty()) return "нет домена";
    if (domain.front() == '[') return addressLiteralProblem(domain);
    for (size_t start = 0;;) {
        const auto dot = domain.find('.', start);
        // For mail.ru the first pass checks 0 to 4 and the second starts at 5. With no dot left
        // the count is huge, and substr clamps it to the end. After a trailing dot start equals
        // the size, which gives an empty label.
        if (auto problem = labelProblem(domain.substr(start, dot - start))) return problem;
        if (dot == std::string_view::npos) return std::nullopt;
        start = dot + 1;
    }
}

// Expects at to be the index of the separating '@', so the subtraction cannot wrap; the quotes of
// a quoted local part count towards its length.
Problem lengthProblem(std::string_view text, size_t at) {
    if (at > kMaxLocalPartBytes)
        return "локальная часть длиннее " + std::to_string(kMaxLocalPartBytes) + " байт";
    if (text.size() - at - 1 > kMaxDomainBytes)
        return "домен длиннее " + std::to_string(kMaxDomainBytes) + " байт";
    // Still needed after the two bounds above: 60 bytes, '@' and 200 bytes pass both, yet make
    // 261.
    if (text.size() > kMaxMailboxBytes)
        return "адрес длиннее " + std::to_string(kMaxMailboxBytes) + " байт";
    return std::nullopt;
}

}  // namespace

Problem mailboxProblem(std::string_view text) {
    constexpr std::string_view kMailto = "mailto:";
    // Tested first, since the colon would otherwise be reported as a bad character in the local
    // part.
    if (text.size() >= kMailto.size() && equalsIgnoreCase(text.substr(0, kMailto.size()), kMailto))
        return "схема mailto: перед адресом";
    // Applies to the whole text, so brackets inside a quoted local part are refused as well.
    if (text.find_first_of("<>") != std::string_view::npos) return "угловые скобки в адресе";
    size_t at = 0;
    if (text.starts_with('"')) {
        const auto end = quotedEnd(text);
        if (const auto* problem = std::get_if<std::string>(&end)) return *problem;
        at = std::get<size_t>(end);
        // A quoted part may itself hold '@', so the separator is looked for only after the closing
        // quote: in "a@b"@x.ru it is at 5, not 2.
        if (at == text.size() || text[at] != '@') return "после кавычек локальной части нет '@'";
    } else {
        // Splits at the first '@'; a second one falls into the domain, where labelProblem refuses
        // it.
        at = text.find('@');
        if (at == std::string_view::npos) return "нет '@'";
        if (at == 0) return "нет локальной части";
        if (auto problem = dotStringProblem(text.substr(0, at))) return problem;
    }
    if (auto problem = domainProblem(text.substr(at + 1))) return problem;
    // Lengths come last, so a text that is both malformed and too long is reported for its shape.
    return lengthProblem(text, at);
}

}  // namespace tarn::tool
