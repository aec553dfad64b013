// SPDX-License-Identifier: Apache-2.0
#include "http/cookie_date.h"

#include <array>
#include <vector>

#include "common/ascii_case.h"

namespace tarn::http {
namespace {

// Turns the text of a cookie date into seconds since the epoch. The text is cut at delimiters, and
// each token goes to the first field still open that can read it, in the order time, day, month,
// year. A colon is no delimiter, so "08:49:37" stays one token, while "06-Nov-94" gives three.
// Ranges are checked once all four fields are found, and a failure at either stage gives nullopt.
bool isDelimiter(unsigned char c) {
    return c == 0x09 || (c >= 0x20 && c <= 0x2f) || (c >= 0x3b && c <= 0x40) ||
           (c >= 0x5b && c <= 0x60) || (c >= 0x7b && c <= 0x7e);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> dateTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        size_t start = i;
        while (i < text.size() && !isDelimiter(static_cast<unsigned char>(text[i]))) ++i;
        // Leading or trailing delimiters yield no empty token. The tokens are views into `text`
        // and live no longer than it does.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Reads minDigits..maxDigits digits at `pos`; the next character, if any, must not be a digit.
std::optional<int> readNumber(std::string_view token, size_t& pos, size_t minDigits,
                              size_t maxDigits) {
    size_t start = pos;
    int value = 0;
    while (pos < token.size() && isDigit(token[pos]) && pos - start < maxDigits) {
        value = value * 10 + (token[pos] - '0');
        ++pos;
    }
    if (pos - start < minDigits) return std::nullopt;
    // Makes "1994" fail as a day of at most two digits, so that it is left for the year; "6th"
    // still reads as 6.
    if (pos < token.size() && isDigit(token[pos])) return std::nullopt;
    return value;
}

struct Time {
    int hour, minute, second;
};

// time-field ":" time-field ":" time-field, then anything not starting with a digit.
std::optional<Time> readTime(std::string_view token) {
    size_t pos = 0;
    std::array<int, 3> fields{};
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            if (pos >= token.size() || token[pos] != ':') return std::nullopt;
            ++pos;
        }
        auto field = readNumber(token, pos, 1, 2);
        if (!field) return std::nullopt;
        fields[i] = *field;
    }
    // Ranges are not checked here: "99:00:00" fills the time field and makes parseCookieDate fail
    // later.
    return Time{fields[0], fields[1], fields[2]};
}

std::optional<int> readLeadingNumber(std::string_view token, size_t minDigits, size_t maxDigits) {
    size_t pos = 0;
    return readNumber(token, pos, minDigits, maxDigits);
}

std::optional<int> readMonth(std::string_view token) {
    static const std::array<std::string_view, 12> names = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3) return std::nullopt;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the first three letters count, so "November" gives 11 too.
        if (equalsIgnoreCase(token.substr(0, 3), names[i])) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Counts years from March, which puts the leap day at the year's end. For 1994-11-06 the era
    // is 4, the year of era 394, the day of year 250 and the day of era 144155, which gives day
    // 9075.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int daysInMonth(int year, int month) {
    static const std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::optional<int64_t> parseCookieDate(std::string_view text) {
    std::optional<Time> time;
    std::optional<int> day, month, year;
    for (std::string_view token : dateTokens(text)) {
        // A failed read leaves the field empty, so the same token is offered to the next one.
        if (!time && (time = readTime(token))) continue;
        if (!day && (day = readLeadingNumber(token, 1, 2))) continue;
        if (!month && (month = readMonth(token))) continue;
        if (!year) year = readLeadingNumber(token, 2, 4);
    }
    if (!time || !day || !month || !year) return std::nullopt;
    // Two-digit years: 94 becomes 1994 and 69 becomes 2069. A year such as 199 stays as it is and
    // fails the 1601 limit below.
    if (*year >= 70 && *year <= 99) *year += 1900;
    if (*year >= 0 && *year <= 69) *year += 2000;
    if (*day < 1 || *day > 31 || *year < 1601 || time->hour > 23 || time->minute > 59 ||
        time->second > 59) {
        return std::nullopt;
    }
    // Needs the checks above only for the day and year, as readMonth gives nothing outside 1 to
    // 12. It refuses 29 Feb 2023 but takes 29 Feb 2024.
    if (*day > daysInMonth(*year, *month)) return std::nullopt;
    int64_t days = daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return days * 86400 + time->hour * 3600 + time->minute * 60 + time->second;
}

}  // namespace tarn::http
