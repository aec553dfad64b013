// SPDX-License-Identifier: Apache-2.0
// The reports of `apply`, `check` and `restore`.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "rule/listed.h"
#include "rule/sender_diff.h"
#include "rulecmd/apply_report.h"
#include "rulecmd/check_report.h"
#include "rulecmd/difference_report.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::rule::EditOutcome;
using tarn::rule::RuleLayout;

// The outcomes in the tests below are matched to these addresses by index. The IP stands between
// two e-mails, so a report that lost the order or grouped by kind would show it.
const std::vector<Address> kFeed = {
    {AddressKind::Email, "a@x"}, {AddressKind::Ip, "10.0.0.0/8"}, {AddressKind::Email, "b@x"}};

// One run of `apply` and its whole expected text. `outcomes` needs three elements, one for each
// address of kFeed. `name` becomes part of the gtest name, so it has to be unique and made of
// letters, digits or underscores.
struct ReportCase {
    const char* name;
    EditAction action;
    std::vector<EditOutcome> outcomes;
    bool dryRun, saved;
    int attempts;
    const char* text;
};

class RulecmdApplyReport : public testing::TestWithParam<ReportCase> {};

TEST_P(RulecmdApplyReport, LinePerAddressAndSummary) {
    const auto& c = GetParam();
    // The fields are filled by position, and `dryRun` and `saved` are neighbours of one type:
    // swapping them would still compile. The last three are the server's answer, the settle time
    // and the removed groups, all empty here.
    tarn::rulecmd::ApplyReport report{c.action, 7,       RuleLayout::V3, kFeed,   c.outcomes,
                                      c.dryRun, c.saved, c.attempts,     nullptr, {},
                                      {}};
    std::ostringstream out;
    tarn::rulecmd::writeApplyReport(out, report);
    EXPECT_EQ(out.str(), c.text);
}

constexpr auto Added = EditOutcome::Added;
constexpr auto Present = EditOutcome::AlreadyPresent;
constexpr auto Deleted = EditOutcome::Deleted;
constexpr auto NotFound = EditOutcome::NotFound;

// The status column is as wide as the longest status in the report: "будет удалён" takes 12, so
// "не найден" is padded to 12 in the dry run and not padded in the last case. The number of saves
// is shown for 3 and left out for 1. A count of zero is still printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulecmdApplyReport,
    testing::Values(
        ReportCase{"AddSaved",
                   EditAction::Add,
                   {Added, Present, Added},
                   false,
                   true,
                   1,
                   "добавлен  a@x\n"
                   "уже есть  10.0.0.0/8\n"
                   "добавлен  b@x\n"
                   "итого: добавлено 2, уже были 1; правило сохранено\n"},
        ReportCase{"AddSavedAgainAfterARival",
                   EditAction::Add,
                   {Added, Added, Added},
                   false,
                   true,
                   3,
                   "добавлен  a@x\n"
                   "добавлен  10.0.0.0/8\n"
                   "добавлен  b@x\n"
                   "итого: добавлено 3, уже были 0; правило сохранено (сохранений: 3)\n"},
        ReportCase{"DryRunSaysWhatWouldChange",
                   EditAction::Delete,
                   {Deleted, NotFound, NotFound},
                   true,
                   false,
                   0,
                   "будет удалён  a@x\n"
                   "не найден     10.0.0.0/8\n"
                   "не найден     b@x\n"
                   "итого: будет удалено 1, не найдено 2; пробный запуск, правило не сохранено\n"},
        ReportCase{"NothingToSave",
                   EditAction::Delete,
                   {NotFound, NotFound, NotFound},
                   false,
                   false,
                   0,
                   "не найден  a@x\n"
                   "не найден  10.0.0.0/8\n"
                   "не найден  b@x\n"
                   "итого: удалено 0, не найдено 3; правило не менялось и не сохранено\n"}),
    [](const auto& info) { return info.param.name; });

TEST(RulecmdApplyJson, OneLineByTheToolsWriter) {
    // The id is 2^53 + 1, the first whole number a double cannot hold. Passing it through floating
    // point would give ...992, so the expected text also checks that ids stay integers.
    const auto answer = tarn::json::read(R"({"success":true,"data":{"id":9007199254740993}})");
    ASSERT_TRUE(answer);
    const std::vector<EditOutcome> outcomes = {Added, Present, Added};
    // The report takes a pointer to the root of `answer`, so `answer` has to outlive it.
    tarn::rulecmd::ApplyReport report{EditAction::Add,
                                      9007199254740993,
                                      RuleLayout::Legacy,
                                      kFeed,
                                      outcomes,
                                      false,
                                      true,
                                      2,
                                      &answer->root(),
                                      std::chrono::milliseconds(2750),
                                      {}};
    std::ostringstream out;
    tarn::rulecmd::writeApplyJson(out, report);
    // Members are sorted by name inside the answer too: it came with "success" first and leaves
    // with "data" first. The addresses are split by outcome and keep the feed's order, so the
    // second one alone lands in "unchanged".
    EXPECT_EQ(out.str(),
              R"({"action":"add","answer":{"data":{"id":9007199254740993},"success":true},)"
              R"("attempts":2,"changed":["a@x","b@x"],"groups_removed":[],)"
              R"("id":9007199254740993,"layout":"legacy",)"
              R"("saved":true,"settle_ms":2750,"unchanged":["10.0.0.0/8"]})"
              "\n");

    const std::vector<EditOutcome> none = {Present, Present, Present};
    // Positions of removed groups are written as given, 3 as 3, unlike the places in a check
    // report, which count from 0 and are written one higher. An empty description stays an empty
    // string.
    const std::vector<tarn::rule::RemovedGroup> groups = {{3, "Спам"}, {5, ""}};
    report = {
        EditAction::Delete, 1, RuleLayout::V3, kFeed, none, true, false, 0, nullptr, {}, groups};
    // The stream is used again; without this the second report would be appended to the first.
    out.str("");
    tarn::rulecmd::writeApplyJson(out, report);
    EXPECT_EQ(out.str(),
              R"({"action":"delete","answer":null,"attempts":0,"changed":[],)"
              R"("groups_removed":[{"desc":"Спам","position":3},{"desc":"","position":5}],)"
              R"("id":1,)"
              R"("layout":"v3","saved":false,"settle_ms":0,)"
              R"("unchanged":["a@x","10.0.0.0/8","b@x"]})"
              "\n");
}

TEST(RulecmdCheckReport, PlacesThenCoversThenOtherForms) {
    // After the layout come the exact places, the networks that contain the address, and the
    // entries that write it in another form. Indexes count from 0 and are shown from 1, so 4
    // becomes group 5. The /32 entry is in both of the last two lists and therefore gets two
    // lines, and the line feed in its description is escaped to keep each on one line.
    tarn::rule::Listing v3{RuleLayout::V3,
                           {{0, "спам", "1.2.3.4"}, {4, std::nullopt, "1.2.3.4"}},
                           {{2, "сети", "1.2.0.0/16"}, {6, "руч\nной", "1.2.3.4/32"}},
                           {{6, "руч\nной", "1.2.3.4/32"}}};
    std::ostringstream out;
    tarn::rulecmd::writeCheckReport(out, v3);
    EXPECT_EQ(out.str(),
              "есть в правиле: группа 1, описание спам\n"
              "есть в правиле: группа 5, без описания\n"
              "входит в сеть 1.2.0.0/16: группа 3, описание сети\n"
              "входит в сеть 1.2.3.4/32: группа 7, описание \"руч\\nной\"\n"
              "тот же адрес в другой записи 1.2.3.4/32: группа 7, описание \"руч\\nной\"\n");

    // With no exact place the report says so first, even when a network covers the address. The
    // legacy layout speaks of entries instead of groups and adds no remark about a missing
    // description.
    tarn::rule::Listing legacy{RuleLayout::Legacy, {}, {{6, std::nullopt, "::/0"}}, {}};
    out.str("");
    tarn::rulecmd::writeCheckReport(out, legacy);
    EXPECT_EQ(out.str(), "нет в правиле\nвходит в сеть ::/0: запись 7\n");

    // Another form alone leaves the address unlisted: only the exact form is listed.
    tarn::rule::Listing other{RuleLayout::Legacy, {}, {}, {{3, std::nullopt, "bad@PHISH.example"}}};
    out.str("");
    tarn::rulecmd::writeCheckReport(out, other);
    EXPECT_EQ(out.str(),
              "нет в правиле\nтот же адрес в другой записи bad@PHISH.example: запись 4\n");
}

TEST(RulecmdDifferenceReport, SectionsThatHaveSomething) {
    tarn::rule::SenderDifference difference;
    tarn::rule::MemberDifference members;
    std::ostringstream out;
    // Both differences are still empty, which gives one sentence instead of no output.
    tarn::rulecmd::writeRestoreDifference(out, difference, members);
    EXPECT_EQ(out.str(), "список отправителей не изменится\n");

    difference.addressesBack = {{AddressKind::Email, "a@x"}, {AddressKind::Ip, "1.1.1.1"}};
    difference.groupsBack = {"спам", ""};
    difference.groupsGone = {"new\n"};
    // By position these are the members that appear, disappear and change. All three lists hold
    // names, so a wrong order would compile and show up just in the text.
    members = {{"x"}, {"enabled"}, {"action", "belongingCriteria"}};
    out.str("");
    tarn::rulecmd::writeRestoreDifference(out, difference, members);
    // No addresses were set as going away, so that section is missing altogether. The empty group
    // name is spelled out as "без описания", and the one with a line feed is quoted.
    EXPECT_EQ(out.str(),
              "вернутся адреса: 2\n"
              "  e-mail  a@x\n"
              "  IP      1.1.1.1\n"
              "вернутся группы: 2\n"
              "  спам\n"
              "  без описания\n"
              "уйдут группы: 1\n"
              "  \"new\\n\"\n"
              "появится поле x\n"
              "пропадёт поле enabled\n"
              "изменится поле action\n"
              "изменится поле belongingCriteria\n");

    out.str("");
    // In JSON the empty list stays as "gone":[], and the three member lists merge into one sorted
    // by name, each with its kind of change. The null answer goes with "saved":false.
    tarn::rulecmd::writeRestoreJson(out, 4, difference, members, nullptr);
    EXPECT_EQ(out.str(),
              R"({"answer":null,"back":["a@x","1.1.1.1"],"gone":[],"groups_back":["спам",""],)"
              R"("groups_gone":["new\n"],"id":4,"members":[{"change":"changed","name":"action"},)"
              R"({"change":"changed","name":"belongingCriteria"},)"
              R"({"change":"removed","name":"enabled"},{"change":"added","name":"x"}],)"
              R"("saved":false})"
              "\n");
}

TEST(RulecmdCheckJson, PlacesNetworksAndOtherFormsByLayout) {
    tarn::rule::Listing v3{RuleLayout::V3,
                           {{0, "спам", "1.2.3.4"}, {4, std::nullopt, "1.2.3.4"}},
                           {{2, "сети", "1.2.0.0/16"}},
                           {}};
    std::ostringstream out;
    tarn::rulecmd::writeCheckJson(out, {AddressKind::Ip, "1.2.3.4"}, 9, v3);
    // Index 2 becomes position 3, as in the text report. A missing description is null, and
    // "listed" is true because there are exact places.
    EXPECT_EQ(out.str(), R"({"address":"1.2.3.4","equivalent":[],"id":9,"kind":"ip",)"
                         R"("layout":"v3","listed":true,)"
                         R"("networks":[{"desc":"сети","network":"1.2.0.0/16","position":3}],)"
                         R"("places":[{"desc":"спам","position":1},{"desc":null,"position":5}]})"
                         "\n");

    tarn::rule::Listing legacy{
        RuleLayout::Legacy, {{1, std::nullopt, "a@x"}}, {}, {{4, std::nullopt, "a@X"}}};
    out.str("");
    tarn::rulecmd::writeCheckJson(out, {AddressKind::Email, "a@x"}, -2, legacy);
    // The listing holds no type: "EMailMask" is written for an address of the e-mail kind, in the
    // place of the v3 "desc". The other form carries its own spelling in "value", and a negative
    // id keeps its sign.
    EXPECT_EQ(out.str(),
              R"({"address":"a@x","equivalent":[{"position":5,"type":"EMailMask","value":"a@X"}],)"
              R"("id":-2,"kind":"email","layout":"legacy","listed":true,)"
              R"("networks":[],"places":[{"position":2,"type":"EMailMask"}]})"
              "\n");
}

}  // namespace
