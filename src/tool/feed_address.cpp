// SPDX-License-Identifier: Apache-2.0
#include "tool/feed_address.h"

#include <optional>
#include <string>

#include "common/utf8.h"
#include "rule/ip_network.h"
#include "tool/mailbox_shape.h"

namespace tarn::tool {
namespace {

// Characters that show as nothing or as a blank, which copying from a web page or a document
// brings in unseen.
bool isInvisible(char32_t c) {
    return c == 0xa0 || c == 0xad || (c >= 0x200b && c <= 0x200f) || c == 0x2028 || c == 0x2029 ||
           c == 0x2060 || c == 0xfeff;
}

// Characters that turn the direction of the text around them, so that what a person reads is
// not what the gateway matches.
bool isBidiControl(char32_t c) {
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<std::string> badCharacters(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const auto rune = decodeUtf8(text, pos);
        if (!rune.valid) return "не UTF-8";
        if (rune.codepoint < 0x20 || (rune.codepoint >= 0x7f && rune.codepoint < 0xa0))
            return "управляющий символ внутри адреса";
        if (rune.codepoint == ' ') return "пробел внутри адреса";
        if (isInvisible(rune.codepoint)) return "невидимый символ внутри адреса";
        if (isBidiControl(rune.codepoint)) return "символ смены направления текста внутри адреса";
        pos += rune.length;
    }
    return std::nullopt;
}

}  // namespace

Result<rule::AddressKind> feedAddressKind(std::string_view text) {
    if (auto bad = badCharacters(text)) return makeError(std::move(*bad));
    if (text.find('@') != std::string_view::npos) {
        if (auto problem = mailboxProblem(text)) return makeError(std::move(*problem));
        return rule::AddressKind::Email;
    }
    if (rule::parseIpNetwork(text)) return rule::AddressKind::Ip;
    const auto slash = text.find('/');
    if (slash != std::string_view::npos && rule::parseIpNetwork(text.substr(0, slash)))
        return makeError("неверная длина префикса");
    return makeError("не адрес e-mail и не IP-адрес");
}

}  // namespace tarn::tool
