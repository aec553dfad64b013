// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "rule/member_diff.h"

namespace {

// Both texts must be valid JSON, since the results are dereferenced right after the check.
// EXPECT_TRUE is used because ASSERT_TRUE can't stand in a function that returns a value. The
// trees end with this call, so the difference has to own the names it returns.
tarn::rule::MemberDifference between(const std::string& current, const std::string& restored) {
    auto a = tarn::json::readWhole(current);
    auto b = tarn::json::readWhole(restored);
    EXPECT_TRUE(a && b);
    return tarn::rule::memberDifference(a->root(), b->root());
}

// The difference runs from the current rule to the restored one: "added" is found only in the
// restored rule, "removed" only in the current one. Just top-level names are reported, so a change
// deep inside "belongingCriteria" appears under that name. Values are compared by meaning: 1
// equals 1.0 and the order of members is ignored. "sender" is left out of the comparison, so [1]
// against [2] there reports nothing, while a lost "recipient" does.
TEST(MemberDifference, NamesWhatComesGoesAndChanges) {
    struct Case {
        const char* what;
        std::string current, restored;
        // Cases fill these in the order added, removed, changed; swapping two of them would still
        // compile.
        std::vector<std::string> added, removed, changed;
    } cases[] = {
        {"the same rule, members in another order and spacing",
         R"({"a":1,"b":{"x":[1,2]}})",
         R"({ "b" : {"x":[1,2]}, "a" : 1.0 })",
         {},
         {},
         {}},
        {"a restore that drops and adds",
         R"({"enabled":true,"id":1,"name":"n"})",
         R"({"id":1,"name":"n","x":null})",
         {"x"},
         {"enabled"},
         {}},
        {"changed values",
         R"({"action":"drop","belongingCriteria":{"sender":[]},"id":1})",
         R"({"action":"accept","belongingCriteria":{"recipient":[]},"id":1})",
         {},
         {},
         {"action", "belongingCriteria"}},
        {"an empty backup", R"({"a":1,"b":2})", "{}", {}, {"a", "b"}, {}},
        {"the sender list is the sender difference's",
         R"({"belongingCriteria":{"sender":[1],"recipient":[]}})",
         R"({"belongingCriteria":{"sender":[2],"recipient":[]}})",
         {},
         {},
         {}},
        {"the recipients are not",
         R"({"belongingCriteria":{"sender":[1],"recipient":[]}})",
         R"({"belongingCriteria":{"sender":[1]}})",
         {},
         {},
         {"belongingCriteria"}},
        {"criteria of another kind",
         R"({"belongingCriteria":{}})",
         R"({"belongingCriteria":[]})",
         {},
         {},
         {"belongingCriteria"}},
        {"a rule that is no object has no members", "[1]", R"({"a":1})", {"a"}, {}, {}},
        {"names in byte order, Cyrillic after Latin",
         R"({"я":1})",
         R"({"z":1,"я":2})",
         {"z"},
         {},
         {"я"}},
    };
    for (const auto& c : cases) {
        const auto difference = between(c.current, c.restored);
        EXPECT_EQ(difference.added, c.added) << c.what;
        EXPECT_EQ(difference.removed, c.removed) << c.what;
        EXPECT_EQ(difference.changed, c.changed) << c.what;
    }
}

}  // namespace
