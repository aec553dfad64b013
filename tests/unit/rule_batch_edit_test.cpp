// The batch edit on hand-picked rules: how the single edits' quirks add up over a feed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "rule/batch_edit.h"
#include "rule/legacy_entries.h"
#include "single_edit.h"
#include "tree_text.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::rule::EditOutcome;
using tree_text::parsed;

constexpr auto Added = EditOutcome::Added;
constexpr auto Present = EditOutcome::AlreadyPresent;
constexpr auto Deleted = EditOutcome::Deleted;
constexpr auto NotFound = EditOutcome::NotFound;

Address email(const char* text) { return {AddressKind::Email, text}; }
Address ip(const char* text) { return {AddressKind::Ip, text}; }

std::string v3(const std::string& senders) {
    return R"({"belongingCriteria":{"recipient":[],"sender":)" + senders + "}}";
}

std::string legacy(const std::string& senders) {
    return R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":)" + senders + "}}";
}

struct Case {
    const char* name;
    std::string rule;
    EditAction action;
    std::string desc;
    std::vector<Address> feed;
    std::string expected;
    std::vector<EditOutcome> outcomes;
    bool ruleChanged;
};

class RuleBatchEdit : public testing::TestWithParam<Case> {};

TEST_P(RuleBatchEdit, LeavesTheRuleAsExpected) {
    const auto& c = GetParam();
    auto rule = parsed(c.rule);
    std::ostringstream warnings;
    const auto result = tarn::rule::editSenders(rule.root(), rule.arena(), c.action, c.desc,
                                                !c.desc.empty(), c.feed, warnings);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(tarn::json::write(rule.root()), c.expected);
    EXPECT_EQ(result->outcomes, c.outcomes);
    EXPECT_EQ(result->ruleChanged, c.ruleChanged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleBatchEdit,
    testing::Values(
        Case{
            "EachKindGoesToTheFirstGroupWithItsMember",
            v3(R"([{"d":"a","i":["1.1.1.1"]},{"d":"b","m":null},{"d":"c","m":["x@y"]}])"),
            EditAction::Add,
            "",
            {email("p@q"), ip("2.2.2.2"), email("x@y"), email("r@s")},
            v3(R"([{"d":"a","i":["1.1.1.1","2.2.2.2"]},{"d":"b","m":["p@q","r@s"]},{"d":"c","m":["x@y"]}])"),
            {Added, Added, Present, Added},
            true},
        Case{
            "NewGroupsOncePerKindInTheOrderTheFeedNeedsThem",
            v3(R"(["text",{"d":"other","m":["x@y"]}])"),
            EditAction::Add,
            "spam",
            {ip("2.2.2.2"), email("p@q"), ip("3.3.3.3"), email("x@y")},
            v3(R"(["text",{"d":"other","m":["x@y"]},{"d":"spam","i":["2.2.2.2","3.3.3.3"]},{"d":"spam","m":["p@q"]}])"),
            {Added, Added, Added, Present},
            true},
        Case{"RepeatedAddressIsPresentTheSecondTime",
             v3("null"),
             EditAction::Add,
             "",
             {email("p@q"), email("p@q")},
             v3(R"([{"d":"Added by script","m":["p@q"]}])"),
             {Added, Present},
             true},
        Case{"DuplicatesOnlyChangeNothing",
             v3(R"([{"d":"a","m":["p@q"],"i":["p@q"]}])"),
             EditAction::Add,
             "",
             {email("p@q"), ip("p@q")},
             v3(R"([{"d":"a","i":["p@q"],"m":["p@q"]}])"),
             {Present, Present},
             false},
        Case{"DeleteDropsGroupsWithAnEmptyListEvenWhenNothingIsFound",
             v3(R"([{"d":"empty","m":[]},{"d":"ips","i":[]},{"d":"kept","m":["x@y"]}])"),
             EditAction::Delete,
             "",
             {email("p@q")},
             v3(R"([{"d":"ips","i":[]},{"d":"kept","m":["x@y"]}])"),
             {NotFound},
             true},
        Case{
            "MixedGroupLosesTheEmptiedMemberThenGoesWithTheOther",
            v3(R"([{"d":"mixed","m":["p@q"],"i":["1.1.1.1","2.2.2.2"]},{"d":"both","m":["r@s"],"i":["1.1.1.1"]}])"),
            EditAction::Delete,
            "",
            {email("p@q"), ip("1.1.1.1"), email("r@s")},
            v3(R"([{"d":"mixed","i":["2.2.2.2"]}])"),
            {Deleted, Deleted, Deleted},
            true},
        Case{"DeleteOfANonStringListKeepsTheGroup",
             v3(R"([{"d":"odd","m":[5,"p@q"]},{"d":"gone","m":["p@q","p@q"]}])"),
             EditAction::Delete,
             "",
             {email("p@q"), email("p@q")},
             v3(R"([{"d":"odd","m":[5]}])"),
             {Deleted, NotFound},
             true},
        Case{"DeleteTurnsAMissingSenderListIntoAnEmptyOne",
             R"({"belongingCriteria":{"recipient":[]}})",
             EditAction::Delete,
             "",
             {email("p@q")},
             v3("[]"),
             {NotFound},
             true},
        Case{
            "LegacyAddAppendsInFeedOrder",
            legacy(R"([{"type":"CIDR","value":"1.1.1.1"},7])"),
            EditAction::Add,
            "",
            {email("1.1.1.1"), ip("1.1.1.1"), ip("10.0.0.0/8")},
            legacy(
                R"([{"type":"CIDR","value":"1.1.1.1"},7,{"type":"EMailMask","value":"1.1.1.1"},{"type":"CIDR","value":"10.0.0.0/8"}])"),
            {Added, Present, Added},
            true},
        Case{
            "LegacyDeleteDropsEveryMatchingEntry",
            legacy(
                R"([{"type":"CIDR","value":"1.1.1.1"},{"type":"CIDR","value":"1.1.1.1","x":1},{"type":"EMailMask","value":"1.1.1.1"}])"),
            EditAction::Delete,
            "",
            {ip("1.1.1.1"), ip("2.2.2.2")},
            legacy(R"([{"type":"EMailMask","value":"1.1.1.1"}])"),
            {Deleted, NotFound},
            true}),
    [](const auto& info) { return info.param.name; });

TEST(RuleBatchEditEdges, LegacyWarningOnceAndOnlyForAFeed) {
    auto rule = parsed(legacy("[]"));
    const std::string warning = std::string(tarn::rule::kLegacyDescriptionWarning) + "\n";
    struct {
        std::vector<Address> feed;
        std::string warnings;
    } cases[] = {{{}, ""}, {{email("a@b"), ip("1.1.1.1"), email("c@d")}, warning}};
    for (const auto& c : cases) {
        std::ostringstream warnings;
        ASSERT_TRUE(tarn::rule::editSenders(rule.root(), rule.arena(), EditAction::Delete, "g",
                                            true, c.feed, warnings));
        EXPECT_EQ(warnings.str(), c.warnings);
    }
}

TEST(RuleBatchEditEdges, EmptyFeedLeavesEvenAMalformedRuleAlone) {
    auto rule = parsed(R"({"belongingCriteria":7})");
    std::ostringstream warnings;
    const auto result = tarn::rule::editSenders(rule.root(), rule.arena(), EditAction::Delete, "",
                                                false, {}, warnings);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ruleChanged);
    EXPECT_TRUE(result->outcomes.empty());
    EXPECT_EQ(tarn::json::write(rule.root()), R"({"belongingCriteria":7})");
}

TEST(RuleBatchEditEdges, RuleThatIsNotAnObjectIsRefusedUntouched) {
    auto rule = parsed(R"(["not","a","rule"])");
    std::ostringstream warnings;
    const std::vector<Address> feed = {email("a@b")};
    const auto result = tarn::rule::editSenders(rule.root(), rule.arena(), EditAction::Add, "",
                                                false, feed, warnings);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "правило не является JSON-объектом");
    EXPECT_EQ(tarn::json::write(rule.root()), R"(["not","a","rule"])");
}

}  // namespace
