// SPDX-License-Identifier: Apache-2.0
// The batch edit on hand-picked rules: how the single edits' quirks add up over a feed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "rule/batch_edit.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"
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

Address email(std::string text) { return {AddressKind::Email, std::move(text)}; }
Address ip(std::string text) { return {AddressKind::Ip, std::move(text)}; }

// Takes the sender value as raw JSON, so a case can also pass null. The empty recipient list
// leaves the rule in the group layout.
std::string v3(const std::string& senders) {
    return R"({"belongingCriteria":{"recipient":[],"sender":)" + senders + "}}";
}

// The typed recipient is what makes the edit treat the senders as single entries.
std::string legacy(const std::string& senders) {
    return R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],"sender":)" + senders + "}}";
}

struct Case {
    // Becomes part of the test's name through the lambda at the end of the list, so it must be
    // unique and made of letters and digits.
    const char* name;
    std::string rule;
    EditAction action;
    // Empty means that no description is given to the edit.
    std::string desc;
    std::vector<Address> feed;
    // The whole rule as the writer prints it, compared byte for byte. Members are expected in name
    // order, so "i" stands before "m" even where the input has them the other way round.
    std::string expected;
    // One outcome for each feed address, in feed order, repeats included.
    std::vector<EditOutcome> outcomes;
    // Independent of the outcomes: a delete that finds nothing can still change the rule.
    bool ruleChanged;
};

class RuleBatchEdit : public testing::TestWithParam<Case> {};

TEST_P(RuleBatchEdit, LeavesTheRuleAsExpected) {
    const auto& c = GetParam();
    auto rule = parsed(c.rule);
    std::ostringstream warnings;
    const auto result = tarn::rule::editSenders(rule.root(), rule.arena(), c.action, c.desc,
                                                !c.desc.empty(), c.feed, warnings);
    // Asserted before the result is read, since a failed edit has no outcomes to look at.
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(tarn::json::write(rule.root()), c.expected);
    EXPECT_EQ(result->outcomes, c.outcomes);
    EXPECT_EQ(result->ruleChanged, c.ruleChanged);
}

// An add first looks for the address in all groups: x@y is present through "c", while p@q goes to
// "b", the first group with an "m", though it is null. If no group has the member, a new one is
// made for that kind and reused by later addresses. A delete of emails drops a group whose "m" is
// empty but keeps one whose "i" is. A mixed group first loses only the emptied member, and goes
// once the other is emptied too. A list still holding a non-string item keeps its group.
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

// A legacy entry has no place for the description "g", so the edit warns about it: once for three
// addresses, and not at all for an empty feed. Both cases can share one rule, because a delete
// from an empty list leaves it empty.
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

// With no addresses the edit succeeds without judging the rule, so criteria that are a number
// raise no error and stay as they are.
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

// A feed large enough that its index outgrows a core's cache, where an add's scan of the rule
// looks its addresses up ahead of marking them: the whole feed, and a part of it as the look
// after a save edits it, which must edit as a feed of the part's addresses alone.
TEST(RuleBatchEditEdges, AFeedWhoseIndexOutgrowsTheCache) {
    // Takes the addresses already quoted and joined by commas.
    const auto group = [](int g, const std::string& emails, const std::string& ips) {
        return R"({"d":"g)" + std::to_string(g) + R"(","i":[)" + ips + R"(],"m":[)" + emails + "]}";
    };
    const auto quoted = [](const std::string& text) { return R"(")" + text + R"(")"; };
    std::vector<Address> feed;
    std::vector<EditOutcome> outcomes;
    // Both lists start with the addresses group 0 has from the beginning; the loop appends what
    // the edit should add to it.
    std::string emails = quoted("a0@x"), ips = quoted("10.0.0.0");
    for (int n = 0; n < 40000; ++n) {
        // Every 400th address is already in the rule: n = 800 gives a2@x, which group 2 holds, so
        // it is present. n = 802 gives n802@x, which is new. Over 40000 addresses this names each
        // of the 100 groups once.
        const bool listed = n % 400 == 0;
        const auto number = std::to_string(listed ? n / 400 : n);
        feed.push_back(n % 2 ? ip((listed ? "10.0.0." : "10.1.") + number)
                             : email((listed ? "a" : "n") + number + "@x"));
        outcomes.push_back(listed ? Present : Added);
        // New addresses are expected in feed order at the end of the list of their kind.
        if (!listed) (n % 2 ? ips : emails) += "," + quoted(feed.back().text);
    }
    std::string before, after;
    for (int g = 0; g < 100; ++g) {
        const auto own =
            group(g, quoted("a" + std::to_string(g) + "@x"), quoted("10.0.0." + std::to_string(g)));
        before += (g ? "," : "") + own;
        // Only group 0 differs after the edit, since it is the first group and has both members,
        // so every new address lands there.
        after += (g ? "," : "") + (g ? own : group(g, emails, ips));
    }
    const std::string rule = v3("[" + before + "]");
    auto document = parsed(rule);
    std::ostringstream warnings;
    const auto result = tarn::rule::editSenders(document.root(), document.arena(), EditAction::Add,
                                                "", false, feed, warnings);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcomes, outcomes);
    EXPECT_EQ(tarn::json::write(document.root()), tree_text::canonical(v3("[" + after + "]")));

    const tarn::rule::FeedIndex index(feed);
    std::vector<size_t> positions;
    std::vector<Address> alone;
    // Every third address, kept both as a position in the full feed and as a feed of its own, so
    // alone[k] is feed[positions[k]].
    for (size_t n = 0; n < feed.size(); n += 3) {
        positions.push_back(n);
        alone.push_back(feed[n]);
    }
    // The edit changes its document in place, so each of the two runs needs a fresh copy of the
    // rule.
    auto partDocument = parsed(rule), aloneDocument = parsed(rule);
    // The lookup joins the index of the whole feed with the chosen positions; addresses outside
    // them must not be added.
    const auto part =
        tarn::rule::editSenders(partDocument.root(), partDocument.arena(), EditAction::Add, "",
                                false, tarn::rule::FeedLookup(index, positions), warnings);
    const auto byItself = tarn::rule::editSenders(aloneDocument.root(), aloneDocument.arena(),
                                                  EditAction::Add, "", false, alone, warnings);
    ASSERT_TRUE(part && byItself);
    EXPECT_EQ(tarn::json::write(partDocument.root()), tarn::json::write(aloneDocument.root()));
    // The outcomes of the part are indexed by position in the full feed, those of the separate
    // feed by their own order: for k = 2, entry 6 of the first is compared with entry 2 of the
    // second.
    for (size_t k = 0; k < positions.size(); ++k)
        ASSERT_EQ(part->outcomes[positions[k]], byItself->outcomes[k]) << k;
}

TEST(RuleBatchEditEdges, RuleThatIsNotAnObjectIsRefusedUntouched) {
    auto rule = parsed(R"(["not","a","rule"])");
    std::ostringstream warnings;
    // One address is needed here, because an empty feed would not show how the edit treats a rule
    // of the wrong shape.
    const std::vector<Address> feed = {email("a@b")};
    const auto result = tarn::rule::editSenders(rule.root(), rule.arena(), EditAction::Add, "",
                                                false, feed, warnings);
    // The refusal comes back as an error value with its exact message, and the array is written
    // out unchanged afterwards.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "правило не является JSON-объектом");
    EXPECT_EQ(tarn::json::write(rule.root()), R"(["not","a","rule"])");
}

}  // namespace
