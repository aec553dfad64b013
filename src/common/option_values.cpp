// SPDX-License-Identifier: Apache-2.0
#include "common/option_values.h"

#include <array>
#include <limits>

#include "common/ascii_case.h"

namespace tarn {
namespace {

bool isLetter(char c) { return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z'; }

bool isDigitOf(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f');
}

// An underscore must follow a digit or the base prefix and be followed by a digit.
bool underscoresAllowed(std::string_view s) {
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    char saw = '^';  // ^ start, 0 digit or prefix, _ underscore, ! anything else
    size_t i = 0;
    bool hex = false;
    if (s.size() >= 2 && s[0] == '0' &&
        (lowerAscii(s[1]) == 'b' || lowerAscii(s[1]) == 'o' || lowerAscii(s[1]) == 'x')) {
        i = 2;
        // The prefix counts as a digit, so "0x_1f" is allowed while "_1" is not.
        saw = '0';
        hex = lowerAscii(s[1]) == 'x';
    }
    for (; i < s.size(); ++i) {
        if (isDigitOf(s[i], hex)) {
            saw = '0';
        } else if (s[i] == '_') {
            if (saw != '0') return false;
            saw = '_';
        } else {
            if (saw == '_') return false;
            saw = '!';
        }
    }
    return saw != '_';
}

struct BaseAndDigits {
    unsigned base;
    std::string_view digits;
};

BaseAndDigits splitBasePrefix(std::string_view s) {
    // Reads s[0] unchecked: parseUnsigned has already refused an empty text.
    if (s[0] != '0') return {10, s};
    // A prefix needs something after it. "0x" is taken as octal with the digit "x", which
    // parseUnsigned then refuses because its value 33 is not below 8.
    if (s.size() >= 3) {
        switch (lowerAscii(s[1])) {
            case 'b':
                return {2, s.substr(2)};
            case 'o':
                return {8, s.substr(2)};
            case 'x':
                return {16, s.substr(2)};
        }
    }
    // A plain "0" leaves no digits, and the digit loop then yields 0.
    return {8, s.substr(1)};
}

// Digits are read left to right and the first problem met decides the error, so an overflow
// seen before a bad character reports the range, not the syntax.
std::expected<uint64_t, IntValueError> parseUnsigned(std::string_view s) {
    if (s.empty()) return std::unexpected(IntValueError::Syntax);
    const auto [base, digits] = splitBasePrefix(s);
    // The smallest n for which n * base no longer fits in 64 bits; for base 10 it is
    // 1844674407370955162.
    const uint64_t cutoff = std::numeric_limits<uint64_t>::max() / base + 1;
    uint64_t n = 0;
    bool underscores = false;
    for (char c : digits) {
        unsigned d;
        if (c == '_') {
            underscores = true;
            continue;
        }
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (isLetter(c)) {
            d = static_cast<unsigned>(lowerAscii(c) - 'a' + 10);
        } else {
            return std::unexpected(IntValueError::Syntax);
        }
        if (d >= base) return std::unexpected(IntValueError::Syntax);
        if (n >= cutoff) return std::unexpected(IntValueError::Range);
        n *= base;
        // The product fits, but adding the digit can still wrap: the last 6 of
        // 18446744073709551616 would bring n to 0.
        if (n + d < n) return std::unexpected(IntValueError::Range);
        n += d;
    }
    if (underscores && !underscoresAllowed(s)) return std::unexpected(IntValueError::Syntax);
    return n;
}

}  // namespace

std::expected<int64_t, IntValueError> parseIntValue(std::string_view text) {
    if (text.empty()) return std::unexpected(IntValueError::Syntax);
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Only one sign was removed, so in "+-5" the minus is met as a digit and gives a syntax error.
    auto magnitude = parseUnsigned(text);
    if (!magnitude) return std::unexpected(magnitude.error());
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    // The negative side reaches one further: a magnitude of 2^63 is valid only with a minus sign.
    if (negative ? *magnitude > kLimit : *magnitude >= kLimit) {
        return std::unexpected(IntValueError::Range);
    }
    // Negated while unsigned, because -2^63 has no positive counterpart in int64_t and a signed
    // negation would overflow.
    return static_cast<int64_t>(negative ? uint64_t{0} - *magnitude : *magnitude);
}

// The comparison is exact, so a mixed spelling such as "tRUE" gives nullopt.
std::optional<bool> parseBoolValue(std::string_view text) {
    static constexpr std::array<std::string_view, 6> kTrue{"1", "t", "T", "TRUE", "true", "True"};
    static constexpr std::array<std::string_view, 6> kFalse{"0",     "f",     "F",
                                                            "FALSE", "false", "False"};
    for (auto word : kTrue) {
        if (text == word) return true;
    }
    for (auto word : kFalse) {
        if (text == word) return false;
    }
    return std::nullopt;
}

}  // namespace tarn
