// SPDX-License-Identifier: Apache-2.0
// The groups that one description manages: what a scoped removal takes out of them, and that it
// leaves every other element as it was.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "rule/managed_groups.h"
#include "tree_text.h"

namespace {

using tarn::rule::AddressKind;
using tree_text::canonical;
using tree_text::parsed;

// The "id" outside the criteria is there to show that a removal leaves the rest of the rule alone.
std::string v3(const std::string& senders) {
    return R"({"belongingCriteria":{"sender":)" + senders + R"(},"id":1})";
}

// A group is managed when its "d" is the string "feed", byte for byte. A managed group is dropped
// only if this removal emptied it: {"m":["a@x"],"i":[]} goes, while a managed {"m":[]} that lost
// nothing stays. An item that is no string can't match but still counts as content, so ["a@x",5]
// becomes [5] and keeps its group.
TEST(ManagedGroups, RemovalStaysInsideTheGroupsOfTheDescription) {
    struct Case {
        const char* what;
        std::string senders;
        std::set<std::string> remove;  // texts of either kind
        std::string after;
        std::vector<std::string> removed;
        // Positions count from 1 in the list as it was before the removal: when both groups of a
        // list go, they are 1 and 2, not 1 and 1.
        std::vector<size_t> groupsRemoved;
    } cases[] = {
        {"only the managed group loses the address",
         R"([{"d":"hand","m":["a@x","b@x"]},{"d":"feed","m":["a@x","c@x"]}])",
         {"a@x"},
         R"([{"d":"hand","m":["a@x","b@x"]},{"d":"feed","m":["c@x"]}])",
         {"a@x"},
         {}},
        {"a managed group left empty goes, an unmanaged empty one stays",
         R"([{"d":"feed","m":["a@x"],"i":[]},{"d":"hand","m":[]},7,{"d":"feed","i":["10.0.0.1"]}])",
         {"a@x"},
         R"([{"d":"hand","m":[]},7,{"d":"feed","i":["10.0.0.1"]}])",
         {"a@x"},
         {1}},
        {"a managed group with other items left stays without the emptied list's address",
         R"([{"d":"feed","m":["a@x",5],"x":1}])",
         {"a@x"},
         R"([{"d":"feed","m":[5],"x":1}])",
         {"a@x"},
         {}},
        {"both kinds, e-mail first within a group, list order across groups",
         R"([{"d":"feed","i":["10.0.0.1"],"m":["a@x"]},{"d":"feed","m":["b@x"]}])",
         {"a@x", "b@x", "10.0.0.1"},
         "[]",
         {"a@x", "10.0.0.1", "b@x"},
         {1, 2}},
        {"a managed group that was empty before stays",
         R"([{"d":"feed","m":[]},{"d":"feed"}])",
         {"a@x"},
         R"([{"d":"feed","m":[]},{"d":"feed"}])",
         {},
         {}},
        {"a description that is no string manages nothing",
         R"([{"d":["feed"],"m":["a@x"]},{"m":["a@x"]}])",
         {"a@x"},
         R"([{"d":["feed"],"m":["a@x"]},{"m":["a@x"]}])",
         {},
         {}},
        {"the description matches byte for byte",
         R"([{"d":"Feed","m":["a@x"]}])",
         {"a@x"},
         R"([{"d":"Feed","m":["a@x"]}])",
         {},
         {}},
    };
    for (const auto& c : cases) {
        auto rule = parsed(v3(c.senders));
        const auto removal = tarn::rule::removeFromManagedGroups(
            rule.root(), rule.arena(), "feed", [&](AddressKind, std::string_view text) {
                // The set has no lookup by string_view, so the text is copied into a string. The
                // kind is ignored, so one set can name addresses of both lists.
                return c.remove.contains(std::string(text));
            });
        ASSERT_TRUE(removal) << c.what << ": " << removal.error().message;
        EXPECT_EQ(tarn::json::write(rule.root()), canonical(v3(c.after))) << c.what;
        std::vector<std::string> texts;
        for (const auto& address : removal->addresses) texts.push_back(address.text);
        EXPECT_EQ(texts, c.removed) << c.what;
        std::vector<size_t> positions;
        for (const auto& group : removal->groups) positions.push_back(group.position);
        EXPECT_EQ(positions, c.groupsRemoved) << c.what;
    }
}

// Finding nothing to remove is a success, though the predicate here accepts any address. Unlike
// getSenderArray, the removal must not add an empty "belongingCriteria" or replace a "sender" of
// the wrong kind.
TEST(ManagedGroups, ARuleWithoutASenderListIsLeftAlone) {
    for (const std::string text : {R"({"id":1})", R"({"belongingCriteria":{"sender":7}})"}) {
        auto rule = parsed(text);
        const auto removal = tarn::rule::removeFromManagedGroups(
            rule.root(), rule.arena(), "feed", [](AddressKind, std::string_view) { return true; });
        ASSERT_TRUE(removal);
        EXPECT_EQ(tarn::json::write(rule.root()), canonical(text));
    }
    // A value that is no object also counts as having nothing to remove, where setSenderArray
    // would return an error.
    auto notAnObject = parsed("[1]");
    EXPECT_TRUE(
        tarn::rule::removeFromManagedGroups(notAnObject.root(), notAnObject.arena(), "feed",
                                            [](AddressKind, std::string_view) { return true; }));
}

}  // namespace
