// SPDX-License-Identifier: Apache-2.0
// The trace line of a run that saves: its fields, and that every outside text in it is quoted,
// escaped and cut, so that the line stays one line of bounded length whatever the texts hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulecmd/change_trace.h"

namespace {

using tarn::rulecmd::ChangeSummary;
using tarn::rulecmd::kMaxTracedText;
using tarn::rulecmd::kTracedAddresses;
using tarn::rulecmd::SaveRecord;
using tarn::rulecmd::TracedList;
using tarn::rulecmd::tracedText;
using tarn::rulecmd::traceLine;
using tarn::rulecmd::TraceOrigin;

TraceOrigin origin() {
    TraceOrigin origin;
    origin.uid = 1000;
    origin.user = "alice";
    origin.host = "gw.example:8443";
    origin.account = "CORP\\admin";
    origin.id = 42;
    origin.command = "apply";
    return origin;
}

// Whether the text holds a byte below 0x20 or DEL, or a C1 control, a line or paragraph
// separator or a bidirectional control as UTF-8: what could break or turn the line.
bool holdsControl(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    for (const char* bad :
         {"\xc2\x85", "\xc2\x9b", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xae", "\xe2\x81\xa6"})
        if (text.find(bad) != std::string::npos) return true;
    return false;
}

TEST(RulecmdChangeTrace, SavedLineNamesWhoWhatAndTheFirstAddresses) {
    ChangeSummary change;
    change.added.add("a@x.example");
    change.added.add("198.51.100.0/24");
    change.removed.add("old@y.example");
    change.groupsRemoved = 1;
    EXPECT_EQ(traceLine(origin(), SaveRecord{2, nullptr}, change),
              "result=saved command=apply rule=42 user=\"alice\" uid=1000 "
              "host=\"gw.example:8443\" account=\"CORP\\\\admin\" saves=2 added=2 removed=1 "
              "groups_removed=1 added_first=[\"a@x.example\",\"198.51.100.0/24\"] added_rest=0 "
              "removed_first=[\"old@y.example\"] removed_rest=0");
}

TEST(RulecmdChangeTrace, FailedLineNamesTheStepAndNoCounts) {
    auto unnamed = origin();
    unnamed.user.clear();
    EXPECT_EQ(traceLine(unnamed, SaveRecord{1, "verify"}, ChangeSummary{}),
              "result=error step=verify command=apply rule=42 user=1000 uid=1000 "
              "host=\"gw.example:8443\" account=\"CORP\\\\admin\" saves=1");
}

TEST(RulecmdChangeTrace, ListsNameTheFirstAddressesAndCountTheRest) {
    TracedList list;
    for (int n = 0; n < 25; ++n) list.add("user" + std::to_string(n) + "@bulk.example");
    EXPECT_EQ(list.count(), 25u);
    ASSERT_EQ(list.named().size(), kTracedAddresses);
    EXPECT_EQ(list.named().front(), "\"user0@bulk.example\"");
    EXPECT_EQ(list.named().back(), "\"user9@bulk.example\"");
    ChangeSummary change;
    change.removed = list;
    const auto line = traceLine(origin(), SaveRecord{1, nullptr}, change);
    EXPECT_NE(line.find(" removed=25 "), std::string::npos) << line;
    EXPECT_NE(line.find("\"user9@bulk.example\"] removed_rest=15"), std::string::npos) << line;
    EXPECT_EQ(line.find("user10@"), std::string::npos) << line;
}

std::string quoted(const std::string& inner) { return "\"" + inner + "\""; }

TEST(RulecmdChangeTrace, TextsAreQuotedEscapedAndCut) {
    struct Case {
        std::string text, written;
    };
    std::vector<Case> cases = {
        {"plain@x.example", "\"plain@x.example\""},
        // A quote, a blank and a backslash cannot make another field.
        {"a\" user=\"root", "\"a\\\" user=\\\"root\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nFAKE\r\x1b[2J", "\"line\\nFAKE\\r\\x1b[2J\""},
        {std::string("nul\0x", 5), "\"nul\\x00x\""},
        {"\xc2\x85\xe2\x80\xa8\xe2\x80\xae", "\"\\u0085\\u2028\\u202e\""},
        {"bad\xff\xc3", "\"bad\\xff\\xc3\""},
        {"Пароль", "\"Пароль\""},
    };
    // Cut at 200 bytes as written, quotes included, then "…"; an escape or a character is never
    // split.
    const std::string fill(kMaxTracedText - 3, 'x');
    cases.push_back({std::string(300, 'x'), quoted(std::string(kMaxTracedText - 2, 'x')) + "…"});
    cases.push_back({fill.substr(1) + "\n", quoted(fill.substr(1) + "\\n")});
    cases.push_back({fill + "\n", quoted(fill) + "…"});
    cases.push_back({fill + "я", quoted(fill) + "…"});
    for (const auto& c : cases) {
        const auto written = tracedText(c.text);
        EXPECT_EQ(written, c.written) << c.text;
        EXPECT_FALSE(holdsControl(written)) << written;
        EXPECT_LE(written.size(), kMaxTracedText + std::string("…").size()) << written;
    }
}

TEST(RulecmdChangeTrace, LineOfHostileTextsIsOneBoundedLine) {
    const std::string hostile =
        "a\x1b[2J\r\nFAKE\xc2\x85\xc2\x9b\xe2\x80\xae" + std::string(5000, 'z');
    auto from = origin();
    from.user = from.host = from.account = hostile;
    ChangeSummary change;
    for (int n = 0; n < 1000; ++n) {
        change.added.add(hostile);
        change.removed.add(hostile);
    }
    const auto line = traceLine(from, SaveRecord{5, nullptr}, change);
    EXPECT_FALSE(holdsControl(line));
    // Three texts of the origin and ten of each list, each at most 203 bytes, and the fields.
    EXPECT_LT(line.size(), 23 * (kMaxTracedText + 3) + 300) << line.size();
    EXPECT_NE(line.find(" added=1000 removed=1000 "), std::string::npos);
    EXPECT_NE(line.find(" added_rest=990 "), std::string::npos);
}

}  // namespace
