// SPDX-License-Identifier: Apache-2.0
// The listing and the summary of `show`: whole texts of small rules, so the layout of the columns
// shows; the groups that --desc picks, and the lines cut to a terminal's width.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "json/json.h"
#include "rulecmd/rule_listing.h"
#include "rulecmd/rule_summary.h"

namespace {

using tarn::rulecmd::ListingView;

// The text that `write` gives for the rule; `write` is one of the writers of show's views.
template <typename Write>
std::string written(const std::string& ruleText, Write write) {
    auto rule = tarn::json::read(ruleText);
    // An unreadable rule is a mistake in the test itself. gtest's fatal ASSERT macros need a
    // function that returns void, so this one records a failure with the text and returns an empty
    // string.
    if (!rule) {
        ADD_FAILURE() << ruleText;
        return "";
    }
    std::ostringstream out;
    // root() refers into the parsed document, so `rule` has to stay alive until the writer is
    // done; the string returned below is a copy of the stream's text.
    write(out, rule->root());
    return out.str();
}

// The id is fixed at 42, hence "правило 42" in the expected texts. A default view carries neither
// a description to pick by nor a width, so the whole list is written with its lines uncut.
std::string listing(const std::string& ruleText, const ListingView& view = {}) {
    return written(ruleText, [&](std::ostream& out, const tarn::json::Value& rule) {
        tarn::rulecmd::writeRuleListing(out, 42, rule, view);
    });
}

std::string summary(const std::string& ruleText, const ListingView& view = {}) {
    return written(ruleText, [&](std::ostream& out, const tarn::json::Value& rule) {
        tarn::rulecmd::writeRuleSummary(out, 42, rule, view);
    });
}

// The JSON writer takes the bare description instead of a view: there is no width to pass for it.
std::string summaryJson(const std::string& ruleText, std::optional<std::string_view> desc = {}) {
    return written(ruleText, [&](std::ostream& out, const tarn::json::Value& rule) {
        tarn::rulecmd::writeRuleSummaryJson(out, 42, rule, desc);
    });
}

// Groups that --desc "Спам" names and does not name: another description, the same one with
// an end marker (named) or in another case (not named), one that is no string, no "d", and elements
// that are no groups although their "d" matches.
const std::string kMixedRule = R"({"name":"Блок","belongingCriteria":{"sender":[)"
                               R"({"d":"Спам","m":["a@x","b@x"],"i":["10.0.0.0/8"]},)"
                               R"({"d":"Другое","m":["c@x"]},)"
                               R"({"d":"Спам [до 2027-01-09]","m":["d@x"]},)"
                               R"({"d":"спам","m":["e@x"]},)"
                               R"({"d":5,"i":["10.1.1.1"]},)"
                               R"({"i":["10.2.2.2",7]},)"
                               R"({"d":"Спам"},"Спам",)"
                               R"({"d":"Спам","i":[],"m":"x"},)"
                               R"({"d":"Спам","m":["f@x"]}]}})";

// Twelve elements make the number column two wide, so single digits are padded. An object with "m"
// or "i" is a group here whatever those members hold; anything else is listed as "прочее".
TEST(RulecmdListing, V3GroupsWithTheirAddresses) {
    std::string senders = R"({"d":"Спам","m":["a@x","b\u0007@x"],"i":["10.0.0.0/8"]},)"
                          R"({"i":null,"note":1},7,{"d":5,"m":[3]},)";
    // Elements 5 to 10: an empty "i" is enough to make a group, and it gives no address line.
    for (int n = 0; n < 6; ++n) senders += R"({"d":"g","i":[]},)";
    // Element 11 has a description but neither "m" nor "i", so it counts among the others.
    senders += R"({"d":"g"},)";
    // Element 12 has a string where a list belongs: it is shown as JSON behind [не список] and
    // adds nothing to the e-mail total.
    senders += R"({"d":"last","m":"a@x"})";
    // The totals by hand: elements 1, 2, 4, 5 to 10 and 12 are the 10 groups, the two strings of
    // element 1 are the e-mails, and elements 3 and 11 are the others.
    EXPECT_EQ(listing(R"({"name":"Блок","belongingCriteria":{"sender":[)" + senders + "]}}"),
              "правило 42, формат v3, имя Блок\n"
              " 1  группа, описание Спам\n"
              "      e-mail  a@x\n"
              "      e-mail  \"b\\a@x\"\n"
              "      IP      10.0.0.0/8\n"
              " 2  группа, без описания\n"
              "      IP      [не список] null\n"
              " 3  прочее  7\n"
              " 4  группа, описание [не строка] 5\n"
              "      e-mail  [не строка] 3\n"
              " 5  группа, описание g\n"
              " 6  группа, описание g\n"
              " 7  группа, описание g\n"
              " 8  группа, описание g\n"
              " 9  группа, описание g\n"
              "10  группа, описание g\n"
              "11  прочее  {\"d\":\"g\"}\n"
              "12  группа, описание last\n"
              "      e-mail  [не список] \"a@x\"\n"
              "итого: групп 10, адресов e-mail 2, IP-адресов 1, прочих элементов 2\n");
}

// The type column is as wide as its longest label, "(без типа)", counted in characters: "Домен"
// takes 5 of the 10 columns although it has 10 bytes in UTF-8.
TEST(RulecmdListing, LegacyEntriesInATypeColumn) {
    // A name that is no string is left out of the heading, and the recipient's CIDR is not
    // counted: the total has CIDR 1. An object without "type" is still an entry, while a bare
    // string is not. A long value that is no string is cut with an ellipsis, so the shown piece
    // need not be complete JSON.
    EXPECT_EQ(listing(R"({"name":7,"belongingCriteria":{"recipient":[{"type":"CIDR"}],"sender":[
                  {"type":"EMailMask","value":"a@x"},{"type":"CIDR","value":"1.1.1.1"},
                  {"type":"Домен","value":"x.ru"},{"value":"b@x"},"str",
                  {"type":"EMailMask","value":["long",{"nested":[1,2,3]},"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"]}]}})"),
              "правило 42, формат legacy\n"
              "1  EMailMask   a@x\n"
              "2  CIDR        1.1.1.1\n"
              "3  Домен       x.ru\n"
              "4  (без типа)  b@x\n"
              "5  прочее      \"str\"\n"
              "6  EMailMask   [не строка] "
              "[\"long\",{\"nested\":[1,2,3]},\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa…\n"
              "итого: записей 5, (без типа) 1, CIDR 1, EMailMask 2, Домен 1, прочих элементов 1\n");
}

TEST(RulecmdListing, RuleWithoutSenderList) {
    // An object in place of the sender array counts as no list at all, so its address is not shown
    // and no totals follow.
    EXPECT_EQ(listing(R"({"belongingCriteria":{"sender":{"m":["a@x"]}}})"),
              "правило 42, формат v3\nсписка отправителей нет\n");
    EXPECT_EQ(listing("[1]"), "правило 42, формат v3\nсписка отправителей нет\n");
    // An empty array is a list, so the totals appear with zeros; the count of other elements is
    // left out when it is zero.
    EXPECT_EQ(listing(R"({"belongingCriteria":{"sender":[]}})"),
              "правило 42, формат v3\nитого: групп 0, адресов e-mail 0, IP-адресов 0\n");
}

TEST(RulecmdListing, DescriptionPicksItsGroupsUnderTheirOwnNumbers) {
    const std::string spam = "Спам";
    // Elements 1, 3, 9 and 10 match, and they keep their positions in the whole list. Elements 7
    // and 8 carry the same text but are no groups; under a description the total does not mention
    // them.
    EXPECT_EQ(listing(kMixedRule, {spam, std::nullopt}),
              "правило 42, формат v3, имя Блок\n"
              " 1  группа, описание Спам\n"
              "      e-mail  a@x\n"
              "      e-mail  b@x\n"
              "      IP      10.0.0.0/8\n"
              " 3  группа, описание Спам [до 2027-01-09]\n"
              "      e-mail  d@x\n"
              " 9  группа, описание Спам\n"
              "      e-mail  [не список] \"x\"\n"
              "10  группа, описание Спам\n"
              "      e-mail  f@x\n"
              "итого: групп 4, адресов e-mail 4, IP-адресов 1\n");
    const std::string none = "Нет такого";
    // A description that matches nothing gives zero totals, which differs from the message for a
    // rule without a sender list.
    EXPECT_EQ(listing(kMixedRule, {none, std::nullopt}),
              "правило 42, формат v3, имя Блок\n"
              "итого: групп 0, адресов e-mail 0, IP-адресов 0\n");
}

TEST(RulecmdListing, LinesCutToTheTerminalStayUnderTheirValue) {
    // The second address is cut where its escape would be: \x1b goes whole to the next line.
    const std::string rule =
        R"({"name":"Правило с длинным именем","belongingCriteria":{"sender":[)"
        R"({"d":"Инцидент 123 рассылка с поддельных адресов","m":[)"
        R"("averyveryverylongname@phish.example.com","0123456789012345678901234\u001b@x"]},)"
        R"(["a long element that is not a group"]]}})";
    // The name starts after 27 columns, more than half of 40, and its continuation goes to the
    // margin; the description starts after 20, exactly half, and keeps its indent. An address
    // starts after 13 and has 27 columns left: the quote and 25 digits take 26, so the four
    // columns of \x1b no longer fit.
    EXPECT_EQ(listing(rule, {std::nullopt, 40}),
              "правило 42, формат v3, имя Правило с \n"
              "длинным именем\n"
              "1  группа, описание Инцидент 123 \n"
              "                    рассылка с \n"
              "                    поддельных адресов\n"
              "     e-mail  averyveryverylongname@phish\n"
              "             .example.com\n"
              "     e-mail  \"0123456789012345678901234\n"
              "             \\x1b@x\"\n"
              "2  прочее  [\"a long element that is not \n"
              "           a group\"]\n"
              "итого: групп 1, адресов e-mail 2, \n"
              "       IP-адресов 0, прочих элементов 1\n");
    // Here the continuations stand under the word "описание", after 20 columns, and not under its
    // value, which starts after 29.
    EXPECT_EQ(summary(rule, {std::nullopt, 40}),
              "правило 42, формат v3, имя Правило с \n"
              "длинным именем\n"
              "группа  e-mail  IP\n"
              "     1       2   0  описание Инцидент \n"
              "                    123 рассылка с \n"
              "                    поддельных адресов\n"
              "итого: групп 1, адресов e-mail 2, \n"
              "       IP-адресов 0, прочих элементов 1\n");
    // Lines that fit are written as they are when no width is known.
    EXPECT_EQ(listing(rule, {std::nullopt, 200}), listing(rule));
    EXPECT_EQ(summary(rule, {std::nullopt, 200}), summary(rule));
}

TEST(RulecmdSummary, CountsPerGroupAndTheTotals) {
    // The rows skip 7 and 8, which are no groups and make up the two others. Element 6 counts one
    // IP because the number 7 beside the address is no string; the IP total is 1 + 1 + 1 from
    // elements 1, 5 and 6.
    EXPECT_EQ(summary(kMixedRule),
              "правило 42, формат v3, имя Блок\n"
              "группа  e-mail  IP\n"
              "     1       2   1  описание Спам\n"
              "     2       1   0  описание Другое\n"
              "     3       1   0  описание Спам [до 2027-01-09]\n"
              "     4       1   0  описание спам\n"
              "     5       0   1  описание [не строка] 5\n"
              "     6       0   1  без описания\n"
              "     9       0   0  описание Спам\n"
              "    10       1   0  описание Спам\n"
              "итого: групп 8, адресов e-mail 6, IP-адресов 3, прочих элементов 2\n");
    const std::string spam = "Спам";
    EXPECT_EQ(summary(kMixedRule, {spam, std::nullopt}),
              "правило 42, формат v3, имя Блок\n"
              "группа  e-mail  IP\n"
              "     1       2   1  описание Спам\n"
              "     3       1   0  описание Спам [до 2027-01-09]\n"
              "     9       0   0  описание Спам\n"
              "    10       1   0  описание Спам\n"
              "итого: групп 4, адресов e-mail 4, IP-адресов 1\n");
    // The legacy layout has no table, just a count per type. The entry whose value is the number 5
    // still counts as CIDR, while the recipient's does not, which makes CIDR 2.
    EXPECT_EQ(summary(R"({"belongingCriteria":{"recipient":[{"type":"CIDR"}],)"
                      R"("sender":[{"type":"EMailMask","value":"a@x"},)"
                      R"({"type":"CIDR","value":"1.1.1.1"},{"type":"CIDR","value":5},"s"]}})"),
              "правило 42, формат legacy\n"
              "итого: записей 3, CIDR 2, EMailMask 1, прочих элементов 1\n");
    EXPECT_EQ(summary(R"({"belongingCriteria":{}})"),
              "правило 42, формат v3\nсписка отправителей нет\n");
}

TEST(RulecmdSummary, JsonFormOfTheCounts) {
    // Members are written in alphabetical order, and the outer "desc" repeats the description
    // asked for. Positions are those of the whole list, and "others" is 0 because elements 7 and 8
    // are not counted under a description.
    EXPECT_EQ(summaryJson(kMixedRule, "Спам"),
              R"({"desc":"Спам","groups":[{"desc":"Спам","emails":2,"ips":1,"position":1},)"
              R"({"desc":"Спам [до 2027-01-09]","emails":1,"ips":0,"position":3},)"
              R"({"desc":"Спам","emails":0,"ips":0,"position":9},)"
              R"({"desc":"Спам","emails":1,"ips":0,"position":10}],"id":42,"layout":"v3",)"
              R"("totals":{"emails":4,"entries":0,"groups":4,"ips":1,"others":0}})"
              "\n");
    const auto whole = summaryJson(kMixedRule);
    EXPECT_TRUE(whole.starts_with(R"({"desc":null,"groups":[{"desc":"Спам",)")) << whole;
    // Group 5 has a number as its "d" and group 6 has none. Both become null here, although the
    // text form tells them apart.
    EXPECT_NE(whole.find(R"({"desc":null,"emails":0,"ips":1,"position":5},)"
                         R"({"desc":null,"emails":0,"ips":1,"position":6})"),
              std::string::npos)
        << whole;
    EXPECT_TRUE(
        whole.ends_with(R"("totals":{"emails":6,"entries":0,"groups":8,"ips":3,"others":2}})"
                        "\n"))
        << whole;
    // EMailMask feeds "emails" and CIDR feeds "ips", but "Домен" has no counter of its own, so
    // "entries" is 3 while the two others add up to 2.
    EXPECT_EQ(summaryJson(R"({"belongingCriteria":{"recipient":[{"type":"CIDR"}],)"
                          R"("sender":[{"type":"EMailMask","value":"a@x"},)"
                          R"({"type":"CIDR","value":"1.1.1.1"},{"type":"Домен","value":"x"},7]}})"),
              R"({"desc":null,"groups":[],"id":42,"layout":"legacy",)"
              R"("totals":{"emails":1,"entries":3,"groups":0,"ips":1,"others":1}})"
              "\n");
    // Without a sender list the JSON keeps its full shape with zeros, where the text form says in
    // words that there is no list.
    EXPECT_EQ(summaryJson("{}"),
              R"({"desc":null,"groups":[],"id":42,"layout":"v3",)"
              R"("totals":{"emails":0,"entries":0,"groups":0,"ips":0,"others":0}})"
              "\n");
}

}  // namespace
