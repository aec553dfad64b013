// SPDX-License-Identifier: Apache-2.0
#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "json/read_error.h"

namespace tarn::json::detail {
namespace {

constexpr double kTwoTo64 = 18446744073709551616.0;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where the parts of a literal lie; each part is [begin, end) in the text.
struct Literal {
    size_t begin = 0, end = 0;
    size_t intBegin = 0, intEnd = 0;
    size_t fracBegin = 0, fracEnd = 0;
    size_t expBegin = 0, expEnd = 0;  // digits only; expNegative holds the sign
    bool negative = false;
    bool expNegative = false;
    bool isInteger() const { return fracBegin == fracEnd && expBegin == expEnd; }
};

// Skips one or more digits; a missing digit is an error at that offset.
Result<size_t> skipDigits(std::string_view text, size_t pos) {
    if (pos >= text.size()) return std::unexpected(endOfInput());
    if (!isDigit(text[pos])) return std::unexpected(unexpectedCharacter(text, pos));
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos;
}

Result<Literal> scanLiteral(std::string_view text, size_t pos) {
    Literal lit;
    lit.begin = pos;
    if (text[pos] == '-') {
        lit.negative = true;
        ++pos;
    }
    lit.intBegin = pos;
    if (pos < text.size() && text[pos] == '0') {
        ++pos;  // a leading zero stands alone
    } else {
        auto end = skipDigits(text, pos);
        if (!end) return std::unexpected(end.error());
        pos = *end;
    }
    lit.intEnd = pos;
    lit.fracBegin = lit.fracEnd = pos;
    if (pos < text.size() && text[pos] == '.') {
        lit.fracBegin = pos + 1;
        auto end = skipDigits(text, lit.fracBegin);
        if (!end) return std::unexpected(end.error());
        pos = lit.fracEnd = *end;
    }
    lit.expBegin = lit.expEnd = pos;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            lit.expNegative = text[pos] == '-';
            ++pos;
        }
        lit.expBegin = pos;
        auto end = skipDigits(text, pos);
        if (!end) return std::unexpected(end.error());
        pos = lit.expEnd = *end;
    }
    lit.end = pos;
    return lit;
}

// Decimal order of magnitude of a literal whose double conversion left the finite range:
// positive means it overflowed, otherwise it underflowed to zero. Far from both limits only
// the sign matters, so the exponent saturates.
long long orderOfMagnitude(std::string_view text, const Literal& lit) {
    long long order;
    if (text[lit.intBegin] != '0') {
        order = static_cast<long long>(lit.intEnd - lit.intBegin);
    } else {
        size_t firstNonZero = lit.fracBegin;
        while (firstNonZero < lit.fracEnd && text[firstNonZero] == '0') ++firstNonZero;
        order = -static_cast<long long>(firstNonZero - lit.fracBegin);
    }
    long long exponent = 0;
    for (size_t i = lit.expBegin; i < lit.expEnd && exponent < 1'000'000'000; ++i) {
        exponent = exponent * 10 + (text[i] - '0');
    }
    return order + (lit.expNegative ? -exponent : exponent);
}

Result<Value> toDouble(std::string_view text, const Literal& lit) {
    double value = 0;
    auto result = std::from_chars(text.data() + lit.begin, text.data() + lit.end, value);
    if (result.ec == std::errc::result_out_of_range) {
        if (orderOfMagnitude(text, lit) > 0) return std::unexpected(numberOutOfRange(lit.begin));
        return Value::real(lit.negative ? -0.0 : 0.0);
    }
    return Value::real(value);
}

template <class Int>
bool parseInteger(std::string_view text, const Literal& lit, Int& value) {
    const char* first = text.data() + lit.begin;
    const char* last = text.data() + lit.end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

Result<Value> toValue(std::string_view text, const Literal& lit) {
    if (lit.isInteger()) {
        std::int64_t signedValue = 0;
        if (parseInteger(text, lit, signedValue)) {
            // -0 has no integer form; as a double it keeps its sign.
            if (signedValue == 0 && lit.negative) return Value::real(-0.0);
            return Value::integer(signedValue);
        }
        std::uint64_t unsignedValue = 0;
        if (!lit.negative && parseInteger(text, lit, unsignedValue))
            return Value::unsignedInteger(unsignedValue);
    }
    return toDouble(text, lit);
}

template <class Number>
void appendChars(std::string& out, Number value) {
    char buf[32];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// Shortest significant digits of a whole number from 2^64 up to 1e21, padded with zeros to
// its magnitude ("1.2345678901234568e+20" becomes "123456789012345680000"); such a text is
// beyond every 64-bit integer, so it reads back as the same double.
void appendPaddedWholeNumber(std::string& out, std::string_view scientific) {
    size_t e = scientific.find('e');
    int exponent = 0;
    std::from_chars(scientific.data() + e + 2, scientific.data() + scientific.size(), exponent);
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (isDigit(c)) digits += c;
    if (scientific[0] == '-') out += '-';
    out += digits;
    out.append(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
}

}  // namespace

Result<ParsedNumber> readNumber(std::string_view text, size_t pos) {
    auto lit = scanLiteral(text, pos);
    if (!lit) return std::unexpected(lit.error());
    auto value = toValue(text, *lit);
    if (!value) return std::unexpected(value.error());
    return ParsedNumber{std::move(*value), lit->end};
}

void appendNumber(std::string& out, std::int64_t value) { appendChars(out, value); }

void appendNumber(std::string& out, std::uint64_t value) { appendChars(out, value); }

void appendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";  // JSON has no form for these; the reader never makes them
        return;
    }
    // Fixed text of a magnitude below 1e21 with 17 significant digits fits comfortably.
    char buf[64];
    double magnitude = std::fabs(value);
    if (value == 0 || (magnitude >= 1e-6 && magnitude < kTwoTo64)) {
        // Below 2^64 a whole number is written with all its digits: padded with zeros it
        // would read back as a different exact integer.
        auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        out.append(buf, result.ptr);
        return;
    }
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, result.ptr);
    if (magnitude >= kTwoTo64 && magnitude < 1e21) {
        appendPaddedWholeNumber(out, text);
        return;
    }
    // to_chars pads the exponent to two digits ("1e-07"); the written form has no padding.
    size_t mark = text.find('e') + 2;  // past the "e" and the exponent's sign
    size_t digits = mark;
    while (digits + 1 < text.size() && text[digits] == '0') ++digits;
    out.append(text.substr(0, mark));
    out.append(text.substr(digits));
}

}  // namespace tarn::json::detail
