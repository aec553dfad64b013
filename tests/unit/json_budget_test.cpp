// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace {

using tarn::json::kMaxValues;
using tarn::json::read;
using tarn::json::ReadBudget;

constexpr size_t kNoLimit = ~size_t{0};

// A document of one hostile shape: its text, how many values it holds, and the offset of the
// value that starts last, where a budget one value short runs out.
struct Document {
    std::string text;
    size_t values;
    size_t lastValueAt;
};

// `count` copies of `element`, one value each, in an array.
Document arrayOf(const std::string& element, size_t count) {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += element;
    }
    text += ']';
    return {text, count + 1, text.size() - 1 - element.size()};
}

Document nestedArrays(size_t depth) {
    std::string text(depth, '[');
    text += '0';
    text.append(depth, ']');
    return {text, depth + 1, depth};
}

Document members(size_t count) {
    std::string text = "{";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '"';
        text += std::to_string(i);
        text += "\":0";
    }
    text += '}';
    return {text, count + 1, text.size() - 2};
}

// {"":{"":…{}…}}: the costliest value of the measured shapes.
Document nestedMembers(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"\":";
    text += "{}";
    text.append(depth, '}');
    return {text, depth + 1, 4 * depth};
}

TEST(JsonBudget, ValueLimitHoldsForEveryHostileShape) {
    const size_t n = 1000;
    const struct {
        const char* what;
        Document document;
    } cases[] = {
        {"empty objects", arrayOf("{}", n)},
        {"empty arrays", arrayOf("[]", n)},
        {"zeros", arrayOf("0", n)},
        {"empty strings", arrayOf("\"\"", n)},
        {"literals", arrayOf("null", n)},
        {"nested arrays", nestedArrays(n)},
        {"members", members(n)},
        {"nested members", nestedMembers(n)},
    };
    for (const auto& c : cases) {
        const Document& d = c.document;
        auto exact = read(d.text, ReadBudget{d.values, kNoLimit});
        EXPECT_TRUE(exact.has_value()) << c.what << ": " << exact.error().message;

        auto over = read(d.text, ReadBudget{d.values - 1, kNoLimit});
        ASSERT_FALSE(over.has_value()) << c.what;
        EXPECT_EQ(over.error().message, "JSON: в документе больше " + std::to_string(d.values - 1) +
                                            " значений (смещение " + std::to_string(d.lastValueAt) +
                                            ")")
            << c.what;
    }
}

// Text is counted as decoded: an escape by what it stands for, an invalid byte by the three
// bytes of U+FFFD it becomes; member names count as well, each time they come.
TEST(JsonBudget, TextLimitCountsDecodedStringsAndNames) {
    const struct {
        const char* what;
        std::string text;
        size_t bytes;
        size_t refusedAt;  // where a budget one byte short runs out
    } cases[] = {
        {"plain strings", R"(["abc","de"])", 5, 7},
        {"escapes", R"(["a\n\u00e9"])", 4, 5},
        {"invalid UTF-8", "[\"\xff\xff\"]", 6, 3},
        {"member names", R"({"ab":"cd","ef":0})", 6, 12},
        {"a repeated name", R"({"a":0,"a":1})", 2, 8},
        {"a long run in an escaped string", "[\"\\n" + std::string(1000, 'x') + "\"]", 1001, 4},
    };
    for (const auto& c : cases) {
        auto exact = read(c.text, ReadBudget{kNoLimit, c.bytes});
        EXPECT_TRUE(exact.has_value()) << c.what << ": " << exact.error().message;

        auto over = read(c.text, ReadBudget{kNoLimit, c.bytes - 1});
        ASSERT_FALSE(over.has_value()) << c.what;
        EXPECT_EQ(over.error().message,
                  "JSON: в строках документа больше " + std::to_string(c.bytes - 1) +
                      " байт текста (смещение " + std::to_string(c.refusedAt) + ")")
            << c.what;
    }
}

// The boundary itself is the table's; this pins the default that read() takes.
TEST(JsonBudget, DefaultBudgetEndsAtFourMillionValues) {
    const Document over = arrayOf("0", kMaxValues);
    auto refused = read(over.text);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "JSON: в документе больше 4000000 значений (смещение " +
                                           std::to_string(over.lastValueAt) + ")");
}

// 100,000 sender groups of 10 addresses: a large rule that a gateway really holds.
TEST(JsonBudget, DefaultBudgetReadsALargeRule) {
    std::string text = R"({"data":{"rule":{"belongingCriteria":{"sender":[)";
    for (int group = 0; group < 100000; ++group) {
        if (group > 0) text += ',';
        text += R"({"d":"group )";
        text += std::to_string(group);
        text += R"(","m":[)";
        for (int i = 0; i < 10; ++i) {
            if (i > 0) text += ',';
            text += '"';
            text += std::to_string(group * 10 + i);
            text += "-sender@spam.example\"";
        }
        text += "]}";
    }
    text += "]}}}}";
    ASSERT_GT(text.size(), 12'800'000u);

    auto rule = read(text);
    ASSERT_TRUE(rule.has_value()) << rule.error().message;
    const auto* senders =
        rule->root().find("data")->find("rule")->find("belongingCriteria")->find("sender");
    ASSERT_NE(senders, nullptr);
    EXPECT_EQ(senders->size(), 100000u);
}

}  // namespace
