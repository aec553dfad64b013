// SPDX-License-Identifier: Apache-2.0
// The end marker of a group's description: written after the text, read back off its end, and
// every other "[до " told apart as one that does not read.
#include <gtest/gtest.h>

#include <string>

#include "rule/end_marker.h"

namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using std::chrono::year_month_day;
using tarn::rule::EndMarker;
using tarn::rule::readEndMarker;
using tarn::rule::withEndMarker;
using Kind = EndMarker::Kind;

// The constructors of the calendar types accept numbers out of range without complaint, so the
// callers must pass real dates; impossible ones are tested below as text.
constexpr year_month_day date(int y, unsigned m, unsigned d) {
    return year_month_day{year(y), month(m), day(d)};
}

// The marker is one space, "[до ", the date with month and day padded to two digits, and "]".
// Reading must give back the exact text, which is why the texts include an empty one, one ending
// in two spaces, of which neither belongs to the marker, and "a [до] b", whose bracket lacks the
// space that starts a marker.
TEST(RuleEndMarker, WritesTheMarkerAfterTheTextAndReadsItBack) {
    EXPECT_EQ(withEndMarker("Инцидент 123", date(2027, 1, 9)), "Инцидент 123 [до 2027-01-09]");
    for (const auto end : {date(2027, 1, 9), date(2028, 2, 29), date(2027, 12, 31), date(1, 1, 1),
                           date(9999, 12, 31)}) {
        for (const std::string text : {"Инцидент 123", "", "Фид [партнёр]", "a [до] b", "x  "}) {
            const auto written = withEndMarker(text, end);
            const auto marker = readEndMarker(written);
            EXPECT_EQ(marker.kind, Kind::Dated) << written;
            EXPECT_EQ(marker.text, text) << written;
            EXPECT_EQ(marker.until, end) << written;
        }
    }
}

// Without "[до " in its exact letter case the description has no marker and is None. Once that
// opening occurs, the description is either Dated or Unparsed: the rest from the last opening on
// must be a real date in the form 2027-01-09 and a "]" that ends the string, and a space must
// stand before the bracket. So 2000-02-29 reads, since 2000 was a leap year, and 1900-02-29 does
// not.
TEST(RuleEndMarker, ReadsOnlyAWholeMarkerAtTheEnd) {
    struct Case {
        std::string desc;
        Kind kind;
        std::string text;  // Dated
        year_month_day until;
    };
    const Case cases[] = {
        {"Фид", Kind::None, "", {}},
        {"", Kind::None, "", {}},
        {"Фид до 2027-01-09]", Kind::None, "", {}},
        {"Фид [до]", Kind::None, "", {}},
        {"Фид [ДО 2027-01-09]", Kind::None, "", {}},
        {"Фид [до 2028-02-29]", Kind::Dated, "Фид", date(2028, 2, 29)},
        {"Фид [до 2000-02-29]", Kind::Dated, "Фид", date(2000, 2, 29)},
        {"Фид [до 2027-04-30]", Kind::Dated, "Фид", date(2027, 4, 30)},
        {"Фид [до 2027-02-29]", Kind::Unparsed, "", {}},
        {"Фид [до 1900-02-29]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-02-30]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-04-31]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-13-01]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-00-10]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-01-00]", Kind::Unparsed, "", {}},
        {"Фид [до завтра]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-1-9]", Kind::Unparsed, "", {}},
        {"Фид [до 2027-01-09", Kind::Unparsed, "", {}},
        {"Фид [до 2027-01-09] ", Kind::Unparsed, "", {}},
        {"Фид [до 2027-01-09] повтор", Kind::Unparsed, "", {}},
        {"Фид [до 2027-01-09]]", Kind::Unparsed, "", {}},
        {"Фид[до 2027-01-09]", Kind::Unparsed, "", {}},
        {"[до 2027-01-09]", Kind::Unparsed, "", {}},
        {"Фид [до +7d]", Kind::Unparsed, "", {}},
        {"Фид [до ٢٠٢٧-01-09]", Kind::Unparsed, "", {}},
        // The last "[до " decides.
        {"Фид [до 2027-01-09] [до 2027-02-01]", Kind::Dated, "Фид [до 2027-01-09]",
         date(2027, 2, 1)},
        {"Фид [до 2027-01-09] [до завтра]", Kind::Unparsed, "", {}},
        {"Фид [до завтра] [до 2027-02-01]", Kind::Dated, "Фид [до завтра]", date(2027, 2, 1)},
    };
    for (const auto& c : cases) {
        const auto marker = readEndMarker(c.desc);
        EXPECT_EQ(marker.kind, c.kind) << c.desc;
        // The rows of the other two kinds hold an empty text and a zero date as fillers, which say
        // nothing about what the reader returns, so they are not compared.
        if (c.kind != Kind::Dated) continue;
        EXPECT_EQ(marker.text, c.text) << c.desc;
        EXPECT_EQ(marker.until, c.until) << c.desc;
    }
}

// The end day itself still counts: a marker of 2027-03-01 lasts until 2027-03-01, one of
// 2027-02-28 does not. A marker that does not read is treated like none at all, so a mistyped date
// never makes a group run out. The unqualified lastsUntil is found through the namespace of its
// argument.
TEST(RuleEndMarker, AGroupWithoutAReadableEndLastsForever) {
    const auto end = date(2027, 3, 1);
    EXPECT_TRUE(lastsUntil(readEndMarker("Ручной"), end));
    EXPECT_TRUE(lastsUntil(readEndMarker("Фид [до завтра]"), end));
    EXPECT_TRUE(lastsUntil(readEndMarker("Фид [до 2027-03-01]"), end));
    EXPECT_TRUE(lastsUntil(readEndMarker("Фид [до 2028-01-01]"), end));
    EXPECT_FALSE(lastsUntil(readEndMarker("Фид [до 2027-02-28]"), end));
    // Month and day are the larger ones here, 12-31 against 01-01, so the answer is right only if
    // the year is compared first.
    EXPECT_FALSE(lastsUntil(readEndMarker("Фид [до 2026-12-31]"), date(2027, 1, 1)));
}

// A description belongs to "Фид" when it equals that text byte for byte, or when it carries a
// readable marker and the text before the marker equals it. The marker takes exactly one space
// with it, so a second space stays in the text and breaks the match, as does another letter case.
TEST(RuleEndMarker, ADescriptionNamesItsGroupWithOrWithoutAnEnd) {
    struct Case {
        const char* d;
        bool named;
    };
    const Case cases[] = {
        {"Фид", true},
        {"Фид [до 2027-01-09]", true},
        {"Фид [до 2027-02-30]", false},  // an end that does not read is no end of "Фид"
        {"Фид [до завтра]", false},
        {"Фид  [до 2027-01-09]", false},  // the text before the marker is "Фид "
        {"фид [до 2027-01-09]", false},
        {"Фид 2", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tarn::rule::isOfDescription(c.d, "Фид"), c.named) << c.d;
}

}  // namespace
