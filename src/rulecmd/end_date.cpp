// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/end_date.h"

#include "common/iso_date.h"
#include "common/quote.h"

namespace tarn::rulecmd {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// More digits than any bound takes, so that the count cannot overflow.
constexpr size_t kMaxCountDigits = 6;

// Takes one to six plain digits and nothing else, so a sign or a space inside a count is refused.
// It reads the counts of --until as well as the hour and minute of --now.
std::optional<int64_t> countOf(std::string_view digits) {
    if (digits.empty() || digits.size() > kMaxCountDigits) return std::nullopt;
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<EndDate> endDateOf(std::string_view text) {
    if (const auto date = readIsoDate(text)) return EndDate{EndDate::Unit::Date, *date, 0};
    // The shortest relative form has three characters: the sign, one digit and the unit, as in
    // "+1d".
    if (text.size() < 3 || text.front() != '+') return std::nullopt;
    const char unit = text.back();
    if (unit != 'd' && unit != 'h') return std::nullopt;
    // The count lies between the sign and the unit: "+12h" has 4 characters, so 2 are taken from
    // position 1, giving "12".
    const auto count = countOf(text.substr(1, text.size() - 2));
    const int64_t bound = unit == 'd' ? kMaxEndDays : kMaxEndHours;
    // Both ends of the range are allowed: "+1d" and "+3650d" pass, "+0d" and "+3651d" do not.
    if (!count || *count < 1 || *count > bound) return std::nullopt;
    return EndDate{unit == 'd' ? EndDate::Unit::Days : EndDate::Unit::Hours, {}, *count};
}

}  // namespace

Result<EndDate> readEndDate(std::string_view text) {
    if (auto end = endDateOf(text)) return *end;
    return makeError("неверный срок --until " + quote(text) +
                     ": нужна дата ГГГГ-ММ-ДД, +Nd (дней, от 1 до 3650) или +Nh (часов, от 1 до "
                     "87600)");
}

Result<year_month_day> resolveEndDate(const EndDate& end, std::chrono::sys_seconds now,
                                      const LocalDateOf& localDate) {
    const year_month_day today = localDate(now);
    year_month_day date = end.date;
    // The sum is made on sys_days, which counts days and so crosses month ends: January 31 plus 1
    // day is February 1.
    if (end.unit == EndDate::Unit::Days) date = sys_days(today) + days(end.count);
    // Hours are added to the moment before it becomes a local date, so +2h may end today or
    // tomorrow, depending on the time of day.
    if (end.unit == EndDate::Unit::Hours) date = localDate(now + hours(end.count));
    // A block that ends today is still accepted; only an earlier date is refused.
    if (sys_days(date) < sys_days(today))
        return makeError("срок --until " + isoDateText(date) + " уже прошёл: сегодня " +
                         isoDateText(today));
    if (sys_days(date) > sys_days(today) + days(kMaxEndDays))
        return makeError("срок --until " + isoDateText(date) + " дальше 3650 дней от сегодня (" +
                         isoDateText(today) + ")");
    return date;
}

Result<year_month_day> readNowDate(std::string_view text) {
    const auto date = readIsoDate(text.substr(0, 10));
    bool time = text.size() == 10;
    // The longer form has exactly 16 characters, with 'T' at 10 and ':' at 13. Hour and minute are
    // checked (23:59 passes, 24:00 does not) but then dropped, since only the date is returned.
    if (text.size() == 16 && text[10] == 'T' && text[13] == ':') {
        const auto hour = countOf(text.substr(11, 2));
        const auto minute = countOf(text.substr(14, 2));
        time = hour && minute && *hour < 24 && *minute < 60;
    }
    if (date && time) return *date;
    return makeError("неверное время --now " + quote(text) +
                     ": нужна дата ГГГГ-ММ-ДД или дата и время ГГГГ-ММ-ДДTЧЧ:ММ");
}

std::optional<std::string> timeValueProblem(std::string_view option, std::string_view text) {
    // An empty value is no value, as for every text option: the option is not given.
    if (text.empty()) return std::nullopt;
    if (option == "until") {
        // The value read is thrown away here; only the message of a refusal is of use.
        if (auto end = readEndDate(text); !end) return end.error().message;
    } else if (option == "now") {
        if (auto now = readNowDate(text); !now) return now.error().message;
    }
    return std::nullopt;
}

}  // namespace tarn::rulecmd
