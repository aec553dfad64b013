// SPDX-License-Identifier: Apache-2.0
// --until and --now read and worked out on a fixed clock: the forms taken and their bounds, and
// the calendar (month ends, leap years, the local date of now plus hours).
#include <gtest/gtest.h>

#include <string>

#include "common/iso_date.h"
#include "rulecmd/end_date.h"

namespace {

using namespace std::chrono;
using tarn::isoDateText;
using tarn::rulecmd::EndDate;
using tarn::rulecmd::readEndDate;
using tarn::rulecmd::readNowDate;
using tarn::rulecmd::resolveEndDate;
using tarn::rulecmd::timeValueProblem;

// A local zone three hours ahead of UTC, as the tests' clock.
year_month_day localPlusThree(sys_seconds moment) {
    // The shift comes before the rounding down to a day, so the date changes at local midnight:
    // 22:30 UTC on 1 January is 01:30 on 2 January here.
    return year_month_day(floor<days>(moment + hours(3)));
}

// The moment that the zone above shows as that local date and time.
sys_seconds localMoment(int y, unsigned m, unsigned d, int hour, int minute) {
    // The inverse of localPlusThree: the fields are first read as if they were UTC, then moved
    // back three hours. Local 2027-01-02 01:30 becomes 2027-01-01 22:30 UTC.
    return sys_seconds(sys_days(year_month_day{year(y), month(m), day(d)}) + hours(hour) +
                       minutes(minute) - hours(3));
}

// Runs both steps and folds the outcome into one string. The prefix tells which step refused:
// "form" when the text could not be read, "refused" when it was read but the date is out of range
// for this moment. A case table can thus hold dates and refusals in one column.
std::string resolved(std::string_view text, sys_seconds now) {
    auto end = readEndDate(text);
    if (!end) return "form: " + end.error().message;
    auto date = resolveEndDate(*end, now, localPlusThree);
    if (!date) return "refused: " + date.error().message;
    return isoDateText(*date);
}

TEST(RulecmdEndDate, WorksOutTheLastDayOnTheLocalCalendar) {
    struct Case {
        std::string text;
        sys_seconds now;
        std::string expected;
    };
    const auto newYear = localMoment(2027, 1, 2, 10, 0);
    // The bounds are tested from both sides. From 10:00, 13 hours end at 23:00 the same day, while
    // 14 hours reach midnight and so count as the next day. The furthest date is 3650 days ahead,
    // 2036-12-30, and is reached alike by +3650d, by +87600h (3650 times 24) and by the date
    // itself; one day later is refused. Today is still accepted as a last day, yesterday is not.
    const Case cases[] = {
        {"2027-01-09", newYear, "2027-01-09"},
        {"2027-01-02", newYear, "2027-01-02"},
        {"+7d", newYear, "2027-01-09"},
        {"+1d", localMoment(2027, 1, 31, 12, 0), "2027-02-01"},
        {"+1d", localMoment(2028, 2, 28, 12, 0), "2028-02-29"},
        {"+1d", localMoment(2027, 2, 28, 12, 0), "2027-03-01"},
        {"+365d", localMoment(2028, 1, 1, 0, 0), "2028-12-31"},
        {"+3650d", newYear, "2036-12-30"},  // three leap days in between
        {"+1d", localMoment(2027, 12, 31, 23, 59), "2028-01-01"},
        // Hours count from now, and the block lasts through the day they end on.
        {"+13h", newYear, "2027-01-02"},
        {"+14h", newYear, "2027-01-03"},
        {"+1h", localMoment(2027, 12, 31, 23, 30), "2028-01-01"},
        {"+48h", localMoment(2028, 2, 28, 1, 0), "2028-03-01"},
        {"+87600h", newYear, "2036-12-30"},
        // The local date, not the UTC one: 01:30 local is still the day before in UTC.
        {"+1h", localMoment(2027, 1, 2, 1, 30), "2027-01-02"},
        {"+1d", localMoment(2027, 1, 2, 1, 30), "2027-01-03"},
        {"2027-01-01", newYear, "refused: срок --until 2027-01-01 уже прошёл: сегодня 2027-01-02"},
        {"2036-12-31", newYear,
         "refused: срок --until 2036-12-31 дальше 3650 дней от сегодня (2027-01-02)"},
        {"2036-12-30", newYear, "2036-12-30"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.text, c.now), c.expected) << c.text;
}

TEST(RulecmdEndDate, RefusesEveryOtherForm) {
    // The counts are tried just outside their bounds, at 0, 3651 and 87601. The count with many
    // zeros is refused for its value, a million, since leading zeros alone are allowed. 2027-02-30
    // has the right shape but is not a day of the calendar, and a digit from another script is not
    // taken as a digit.
    for (const std::string text : {"",
                                   "+0d",
                                   "+0h",
                                   "+3651d",
                                   "+87601h",
                                   "+0000001000000d",
                                   "+d",
                                   "+h",
                                   "+-1d",
                                   "++1d",
                                   "+1.5d",
                                   "+1D",
                                   "+1w",
                                   "7d",
                                   "-7d",
                                   "+7",
                                   "+ 7d",
                                   "+7d ",
                                   " +7d",
                                   "2027-02-30",
                                   "2027-1-9",
                                   "2027/01/09",
                                   "2027-01-09T10:00",
                                   "завтра",
                                   "+٧d"}) {
        // One message serves all these forms. It quotes the text as given, spaces included, and
        // names the accepted forms with their bounds.
        const auto end = readEndDate(text);
        ASSERT_FALSE(end) << text;
        EXPECT_EQ(end.error().message,
                  "неверный срок --until \"" + text +
                      "\": нужна дата ГГГГ-ММ-ДД, +Nd (дней, от 1 до 3650) или +Nh (часов, от "
                      "1 до 87600)");
    }
    // Leading zeros are read as decimal and do not change the count.
    const auto days = readEndDate("+007d");
    ASSERT_TRUE(days);
    EXPECT_TRUE(days->unit == EndDate::Unit::Days);
    EXPECT_EQ(days->count, 7);
}

TEST(RulecmdEndDate, NowIsADateOrADateAndAMinute) {
    struct Case {
        std::string text;
        std::string expected;  // the date, or "" for a refusal
    };
    // The time of day is checked and then dropped, so T00:00 and T23:59 give the date they are
    // written with. 24:00, minute 60, seconds, a space or a lowercase t as separator, and a time
    // without minutes are refused.
    const Case cases[] = {
        {"2027-01-10", "2027-01-10"},
        {"2027-01-10T00:00", "2027-01-10"},
        {"2028-02-29T23:59", "2028-02-29"},
        {"2027-02-29", ""},
        {"2027-01-10T24:00", ""},
        {"2027-01-10T12:60", ""},
        {"2027-01-10 12:00", ""},
        {"2027-01-10T12", ""},
        {"2027-01-10T12:00:00", ""},
        {"2027-01-10t12:00", ""},
        {"+1d", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto date = readNowDate(c.text);
        // A refusal becomes an empty string so that both outcomes can be compared with one column
        // of the table.
        EXPECT_EQ(date ? isoDateText(*date) : "", c.expected) << c.text;
    }
    // The message depends on the option name: now asks for a date or a date with a minute and does
    // not offer the +N forms.
    EXPECT_EQ(timeValueProblem("now", "2027-01-10T25:00"),
              "неверное время --now \"2027-01-10T25:00\": нужна дата ГГГГ-ММ-ДД или дата и время "
              "ГГГГ-ММ-ДДTЧЧ:ММ");
    // An empty optional means that there is nothing to object to.
    EXPECT_EQ(timeValueProblem("until", "+7d"), std::nullopt);
    // Values of other options are not judged: +0d is refused as an end date but is ordinary text
    // for desc.
    EXPECT_EQ(timeValueProblem("desc", "+0d"), std::nullopt);
    EXPECT_EQ(timeValueProblem("until", ""), std::nullopt);
}

}  // namespace
