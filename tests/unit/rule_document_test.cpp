#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "rule/document.h"

namespace {

using nlohmann::json;
using tarn::rule::detectRuleVersion;
using tarn::rule::getSenderArray;
using tarn::rule::RuleLayout;
using tarn::rule::setSenderArray;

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
        const json rule = json::parse(c.rule);
        EXPECT_EQ(detectRuleVersion(rule), c.version) << c.rule;
        EXPECT_EQ(rule, json::parse(c.rule)) << c.rule;
    }
}

TEST(SenderArray, ListIsTheOneInsideTheRule) {
    json answer =
        json::parse(R"({"data":{"rule":{"belongingCriteria":{"sender":[{"m":["a"]}]}}}})");
    json& rule = answer["data"]["rule"];
    const auto senders = getSenderArray(rule);
    ASSERT_TRUE(senders.has_value());
    ASSERT_NE(*senders, nullptr);
    (**senders)[0]["m"].push_back("b");
    EXPECT_EQ(answer["data"]["rule"]["belongingCriteria"]["sender"][0]["m"],
              json::parse(R"(["a","b"])"));
}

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
        json rule = json::parse(c.rule);
        const auto senders = getSenderArray(rule);
        ASSERT_TRUE(senders.has_value()) << c.rule;
        EXPECT_EQ(*senders, nullptr) << c.rule;
        EXPECT_EQ(rule, json::parse(c.afterGet)) << c.rule;

        ASSERT_TRUE(setSenderArray(rule, json::array()).has_value());
        EXPECT_EQ(rule["belongingCriteria"]["sender"], json::array()) << c.rule;
    }
}

TEST(SenderArray, RuleThatIsNotAnObjectIsAnErrorAndStaysAsItWas) {
    for (const char* text : {"null", "[1]", "\"rule\"", "7", "true"}) {
        json rule = json::parse(text);
        const auto senders = getSenderArray(rule);
        ASSERT_FALSE(senders.has_value()) << text;
        EXPECT_EQ(senders.error().message, "правило не является JSON-объектом");
        EXPECT_FALSE(setSenderArray(rule, json::array()).has_value()) << text;
        EXPECT_EQ(rule, json::parse(text));
    }
}

}  // namespace
