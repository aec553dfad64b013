#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>

#include "rule/legacy_edit.h"

namespace {

using nlohmann::json;
using tarn::rule::modifyRuleLegacy;

const std::string kWarningLine =
    "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется\n";

struct Case {
    const char* name;
    const char* senders;  // the sender list, or a whole rule when it starts with "{"
    const char* kind;
    const char* address;
    const char* action;
    const char* expected;  // same form as senders
};

json ruleFrom(const char* text) {
    if (text[0] == '{') return json::parse(text);
    json rule = json::parse(R"({"name":"r","belongingCriteria":{"recipient":[{"type":"x"}]}})");
    rule["belongingCriteria"]["sender"] = json::parse(text);
    return rule;
}

void runCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        json rule = ruleFrom(c->senders);
        std::ostringstream out;
        const auto status = modifyRuleLegacy(rule, c->kind, c->address, c->action, "", false, out);
        ASSERT_TRUE(status.has_value()) << c->name << ": " << status.error().message;
        EXPECT_EQ(rule, ruleFrom(c->expected)) << c->name << "\n got " << rule.dump();
        EXPECT_EQ(out.str(), "") << c->name;
    }
}

TEST(ModifyRuleLegacyAdd, AppendsUnlessTheSameEntryIsListed) {
    const Case cases[] = {
        {"new entry at the end", R"(["s",{"type":"EMailMask","value":"a@b"}])", "email", "c@d",
         "add", R"(["s",{"type":"EMailMask","value":"a@b"},{"type":"EMailMask","value":"c@d"}])"},
        {"already listed",
         R"([{"type":"CIDR","value":"10.0.0.0/8"},{"type":"EMailMask","value":"a@b","x":1}])",
         "email", "a@b", "add",
         R"([{"type":"CIDR","value":"10.0.0.0/8"},{"type":"EMailMask","value":"a@b","x":1}])"},
        {"same value under the other type is no duplicate",
         R"([{"type":"EMailMask","value":"1.2.3.4"}])", "ip", "1.2.3.4", "add",
         R"([{"type":"EMailMask","value":"1.2.3.4"},{"type":"CIDR","value":"1.2.3.4"}])"},
        {"letter case of type or value differs",
         R"([{"type":"emailmask","value":"a@b"},{"type":"EMailMask","value":"A@b"}])", "email",
         "a@b", "add",
         R"([{"type":"emailmask","value":"a@b"},{"type":"EMailMask","value":"A@b"},)"
         R"({"type":"EMailMask","value":"a@b"}])"},
        {"entries without type or string value never match",
         R"([{"value":"a@b"},{"type":"EMailMask"},{"type":"EMailMask","value":["a@b"]},["a@b"]])",
         "email", "a@b", "add",
         R"([{"value":"a@b"},{"type":"EMailMask"},{"type":"EMailMask","value":["a@b"]},["a@b"],)"
         R"({"type":"EMailMask","value":"a@b"}])"},
        {"an empty address matches a missing value", R"([{"type":"CIDR"}])", "ip", "", "add",
         R"([{"type":"CIDR"}])"},
        {"no prefix length is added", R"([])", "ip", "10.1.1.1", "add",
         R"([{"type":"CIDR","value":"10.1.1.1"}])"},
        {"sender missing", R"({"belongingCriteria":{}})", "ip", "::1", "add",
         R"({"belongingCriteria":{"sender":[{"type":"CIDR","value":"::1"}]}})"},
        {"sender not a list", R"({"belongingCriteria":{"sender":{"type":"CIDR","value":"::1"}}})",
         "ip", "::1", "add", R"({"belongingCriteria":{"sender":[{"type":"CIDR","value":"::1"}]}})"},
        {"belongingCriteria not an object", R"({"belongingCriteria":"x","k":0})", "email", "a",
         "add", R"({"belongingCriteria":{"sender":[{"type":"EMailMask","value":"a"}]},"k":0})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ModifyRuleLegacyDelete, RemovesEveryMatchingEntryWhole) {
    const Case cases[] = {
        {"repeated entries, others keep their order",
         R"(["s",{"type":"CIDR","value":"1.1.1.1"},{"type":"EMailMask","value":"1.1.1.1"},)"
         R"({"type":"CIDR","value":"1.1.1.1","note":"n"},{"type":"CIDR","value":"2.2.2.2"}])",
         "ip", "1.1.1.1", "delete",
         R"(["s",{"type":"EMailMask","value":"1.1.1.1"},{"type":"CIDR","value":"2.2.2.2"}])"},
        {"nothing matches", R"([{"type":"CIDR","value":"1.1.1.10"},3,{"value":"1.1.1.1"}])", "ip",
         "1.1.1.1", "delete", R"([{"type":"CIDR","value":"1.1.1.10"},3,{"value":"1.1.1.1"}])"},
        {"sender missing", R"({"belongingCriteria":{"recipient":[{"type":1}]}})", "email", "a",
         "delete", R"({"belongingCriteria":{"recipient":[{"type":1}],"sender":[]}})"},
        {"sender a string", R"({"belongingCriteria":{"sender":"a"}})", "email", "a", "delete",
         R"({"belongingCriteria":{"sender":[]}})"},
        {"other action leaves the list", R"({"belongingCriteria":{"sender":"a"}})", "email", "a",
         "del", R"({"belongingCriteria":{"sender":"a"}})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ModifyRuleLegacy, WarnsFirstWhenADescriptionIsGiven) {
    struct Warn {
        const char* kind;
        const char* action;
        bool descFlag;
        bool succeeds;
        std::string printed;
    };
    const Warn cases[] = {
        {"email", "add", true, true, kWarningLine}, {"ip", "delete", true, true, kWarningLine},
        {"mail", "add", true, false, kWarningLine}, {"email", "add", false, true, ""},
        {"mail", "delete", false, false, ""},
    };
    for (const auto& c : cases) {
        json rule = json::parse(R"({"belongingCriteria":{"sender":[]}})");
        std::ostringstream out;
        const auto status = modifyRuleLegacy(rule, c.kind, "a", c.action, "group", c.descFlag, out);
        EXPECT_EQ(status.has_value(), c.succeeds) << c.kind << " " << c.action;
        EXPECT_EQ(out.str(), c.printed) << c.kind << " " << c.action;
    }
}

TEST(ModifyRuleLegacy, UnknownKindIsAnErrorAndTheRuleStays) {
    const char* text = R"({"belongingCriteria":null})";
    json rule = json::parse(text);
    std::ostringstream out;
    const auto status = modifyRuleLegacy(rule, "IP", "a", "add", "", false, out);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message, "неизвестный targetType: IP");
    EXPECT_EQ(rule, json::parse(text));
}

TEST(ModifyRuleLegacy, RuleThatIsNotAnObjectIsAnErrorAndStays) {
    json rule = json::parse(R"([{"type":"CIDR","value":"a"}])");
    std::ostringstream out;
    const auto status = modifyRuleLegacy(rule, "ip", "a", "delete", "", false, out);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(rule, json::parse(R"([{"type":"CIDR","value":"a"}])"));
}

// A stream buffer whose every write fails, like standard output on a closed pipe.
struct FailingBuffer : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(ModifyRuleLegacy, FailedWarningIsIgnored) {
    for (const auto throwing : {std::ios::goodbit, std::ios::badbit | std::ios::failbit}) {
        FailingBuffer buffer;
        std::ostream out(&buffer);
        out.exceptions(throwing);
        json rule = json::parse(R"({"belongingCriteria":{"sender":[]}})");
        const auto status = modifyRuleLegacy(rule, "email", "a", "add", "g", true, out);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(rule["belongingCriteria"]["sender"],
                  json::parse(R"([{"type":"EMailMask","value":"a"}])"));
        EXPECT_TRUE(out.good()) << "the answer printed after the warning must still go out";
    }
}

}  // namespace
