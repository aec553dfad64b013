// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "rule/document.h"
#include "tree_text.h"

namespace {

using tarn::json::Value;
using tarn::json::write;
using tarn::rule::detectRuleVersion;
using tarn::rule::getSenderArray;
using tarn::rule::RuleLayout;
using tarn::rule::setSenderArray;
using tree_text::canonical;
using tree_text::parsed;

// The text of belongingCriteria.sender, or "none" when the rule has no such member.
std::string sendersText(const Value& rule) {
    // Both lookups are guarded, so a missing or null "belongingCriteria" gives "none" just as a
    // missing "sender" does. A sender that is present but of another kind is still written out, so
    // {"sender":"a"} gives "\"a\"" and not "none".
    const auto* criteria = rule.find("belongingCriteria");
    const auto* senders = criteria != nullptr ? criteria->find("sender") : nullptr;
    return senders != nullptr ? write(*senders) : "none";
}

// Legacy needs an unbroken chain: an object, "belongingCriteria" an object, "recipient" a
// non-empty list, and its element 0 an object that has a "type" member. The value of "type" does
// not matter, so [{"type":null}] is Legacy, while [{"d":"x"},{"type":"x"}] is V3 because the
// second recipient is not consulted. Whatever breaks the chain falls back to V3.
TEST(DetectRuleVersion, LooksOnlyAtTheFirstRecipient) {
    using enum RuleLayout;
    struct Case {
        const char* rule;
        RuleLayout version;
    };
    const Case cases[] = {
        {R"({})", V3},
        {R"({"belongingCriteria":null})", V3},
        {R"({"belongingCriteria":[{"recipient":[{"type":"x"}]}]})", V3},
        {R"({"belongingCriteria":{}})", V3},
        {R"({"belongingCriteria":{"recipient":[]}})", V3},
        {R"({"belongingCriteria":{"recipient":{"0":{"type":"x"}}}})", V3},
        {R"({"belongingCriteria":{"recipient":[],"sender":[{"type":"CIDR","value":"1.1.1.1"}]}})",
         V3},
        {R"({"belongingCriteria":{"recipient":["a",{"type":"x"}]}})", V3},
        {R"({"belongingCriteria":{"recipient":[[{"type":"x"}]]}})", V3},
        {R"({"belongingCriteria":{"recipient":[{"d":"x","m":["a"]},{"type":"x"}]}})", V3},
        {R"({"belongingCriteria":{"recipient":[{"type":null}]}})", Legacy},
        {R"({"belongingCriteria":{"recipient":[{"type":"EMailMask","value":"a"},"b"]}})", Legacy},
        {R"(null)", V3},
        {R"([{"belongingCriteria":{"recipient":[{"type":"x"}]}}])", V3},
        {R"("legacy")", V3},
    };
    for (const auto& c : cases) {
        const auto rule = parsed(c.rule);
        EXPECT_EQ(detectRuleVersion(rule.root()), c.version) << c.rule;
        // Detection has to be a pure read, so the tree must still write as the text it came from.
        EXPECT_EQ(write(rule.root()), canonical(c.rule)) << c.rule;
    }
}

// The list handed out must be the rule's own and no copy: "b" is appended through the returned
// pointer, and the check then writes the whole answer from its root to see it there.
TEST(SenderArray, ListIsTheOneInsideTheRule) {
    auto answer = parsed(R"({"data":{"rule":{"belongingCriteria":{"sender":[{"m":["a"]}]}}}})");
    auto* data = answer.root().find("data");
    ASSERT_NE(data, nullptr);
    auto* rule = data->find("rule");
    ASSERT_NE(rule, nullptr);
    const auto senders = getSenderArray(*rule, answer.arena());
    // The result has two levels: no value means that the rule was refused, while a value holding a
    // null pointer means that there is no list to read. Both are checked before the list is used.
    ASSERT_TRUE(senders.has_value());
    ASSERT_NE(*senders, nullptr);
    ASSERT_FALSE((*senders)->empty());
    auto* addresses = (*senders)->elements()[0].find("m");
    ASSERT_NE(addresses, nullptr);
    // The literal lives as long as the program, so the borrowed text outlasts the tree.
    addresses->append(answer.arena(), Value::borrowedString("b"));
    EXPECT_EQ(write(answer.root()),
              canonical(R"({"data":{"rule":{"belongingCriteria":{"sender":[{"m":["a","b"]}]}}}})"));
}

// Reading already repairs "belongingCriteria": when it is missing or no object it becomes {}, so
// "s" turns into {}. A "sender" of the wrong kind is reported as a null list but keeps its value
// until setSenderArray overwrites it.
TEST(SenderArray, MissingOrOtherKindReadsAsNoListAndStaysUntilReplaced) {
    struct Case {
        const char* rule;
        const char* afterGet;
    };
    const Case cases[] = {
        {R"({"x":1})", R"({"x":1,"belongingCriteria":{}})"},
        {R"({"belongingCriteria":null})", R"({"belongingCriteria":{}})"},
        {R"({"belongingCriteria":["a"]})", R"({"belongingCriteria":{}})"},
        {R"({"belongingCriteria":"s"})", R"({"belongingCriteria":{}})"},
        {R"({"belongingCriteria":{"sender":null,"y":2}})",
         R"({"belongingCriteria":{"sender":null,"y":2}})"},
        {R"({"belongingCriteria":{"sender":{"0":"a"}}})",
         R"({"belongingCriteria":{"sender":{"0":"a"}}})"},
        {R"({"belongingCriteria":{"sender":"a"}})", R"({"belongingCriteria":{"sender":"a"}})"},
    };
    for (const auto& c : cases) {
        auto rule = parsed(c.rule);
        const auto senders = getSenderArray(rule.root(), rule.arena());
        ASSERT_TRUE(senders.has_value()) << c.rule;
        EXPECT_EQ(*senders, nullptr) << c.rule;
        EXPECT_EQ(write(rule.root()), canonical(c.afterGet)) << c.rule;

        // This works on the tree that getSenderArray has just changed, which is the order an edit
        // uses: read the list, then store a new one.
        ASSERT_TRUE(setSenderArray(rule.root(), rule.arena(), Value::array()).has_value());
        EXPECT_EQ(sendersText(rule.root()), "[]") << c.rule;
    }
}

TEST(SenderArray, RuleThatIsNotAnObjectIsAnErrorAndStaysAsItWas) {
    for (const char* text : {"null", "[1]", "\"rule\"", "7", "true"}) {
        auto rule = parsed(text);
        const auto senders = getSenderArray(rule.root(), rule.arena());
        ASSERT_FALSE(senders.has_value()) << text;
        EXPECT_EQ(senders.error().message, "правило не является JSON-объектом");
        EXPECT_FALSE(setSenderArray(rule.root(), rule.arena(), Value::array()).has_value()) << text;
        // Compared after both calls, so neither the refused read nor the refused write may have
        // turned the value into an object.
        EXPECT_EQ(write(rule.root()), canonical(text));
    }
}

}  // namespace
