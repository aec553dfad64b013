// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json.h"
#include "tool/save_answer.h"

namespace {

// Gives nothing when the answer does not count as a refusal, and otherwise the message. An answer
// that fails to parse comes back as text starting with "unreadable: ", so a mistyped case cannot
// pass for a saved one.
std::optional<std::string> refusal(const std::string& answer) {
    auto document = tarn::json::readWhole(answer);
    if (!document) return "unreadable: " + document.error().message;
    const auto saved = tarn::tool::refusedSave(document->root());
    if (saved) return std::nullopt;
    return saved.error().message;
}

TEST(RefusedSave, OnlyAFalseSuccessIsARefusal) {
    const std::string refused = "шлюз не сохранил правило: ";
    // `message` is empty where the save must count as done. When the whole answer is quoted, it is
    // in the writer's spelling: members in byte order, no spaces, and 1.0 written as 1.
    struct Case {
        const char* what;
        std::string answer;
        std::optional<std::string> message;
    } cases[] = {
        {"saved", R"({"success":true,"message":"Правило сохранено"})", std::nullopt},
        {"no success member", R"({"message":"ok"})", std::nullopt},
        {"success of another kind", R"({"success":"false","message":"m"})", std::nullopt},
        {"success null", R"({"success":null})", std::nullopt},
        {"null answer", "null", std::nullopt},
        {"an array", "[false]", std::nullopt},
        {"refused with a message", R"({"success":false,"message":"Нет прав"})",
         refused + "Нет прав"},
        {"the message as it came, escaped where it is shown",
         "{\"success\":false,\"message\":\"a\\u001b[2J\\u009b\"}", refused + "a\x1b[2J\xc2\x9b"},
        {"a message that is no string: the answer compactly",
         R"({ "success" : false, "message" : 7, "b" : [1.0] })",
         refused + R"({"b":[1],"message":7,"success":false})"},
        {"no message", R"({"success":false})", refused + R"({"success":false})"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.answer), c.message) << c.what;
}

TEST(RefusedSave, ALongAnswerIsCutWhereACharacterBegins) {
    // Two-byte characters after an 11-byte start: the bound falls inside one.
    std::string answer = "{\"a\":\"";
    // Each character takes two bytes, so the answer has 4000 bytes of them and must stay longer
    // than the quoting limit for the cut to happen.
    for (int n = 0; n < 2000; ++n) answer += "я";
    answer += "\",\"success\":false}";
    const auto message = refusal(answer);
    ASSERT_TRUE(message);
    const std::string start = "шлюз не сохранил правило: {\"a\":\"";
    std::string expected = start;
    // The 6 is the byte length of {"a":" at the start of the answer. Integer division drops half a
    // character: with a limit of 101 bytes, 95 remain and 47 whole characters fit.
    for (size_t n = 0; n < (tarn::tool::kMaxQuotedAnswerBytes - 6) / 2; ++n) expected += "я";
    // The ellipsis is added after the cut and does not count towards the limit.
    EXPECT_EQ(*message, expected + "…");
}

}  // namespace
