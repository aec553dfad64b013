// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "single_edit.h"
#include "tree_text.h"

namespace {

using tarn::json::write;
using tarn::rule::modifyRuleV3;
using tree_text::canonical;
using tree_text::parsed;
using enum tarn::rule::AddressKind;
using enum tarn::rule::EditAction;

// One call to modifyRuleV3 as table data. An empty desc stands for "no description given": the
// test code derives the call's last argument from whether desc is empty, so a row cannot express a
// description that is given but empty. None of the pointers may be null, since desc is turned into
// a std::string or read at index 0.
struct Edit {
    tarn::rule::AddressKind kind;
    const char* address;
    tarn::rule::EditAction action;
    const char* desc;
};

// A rule before an edit, the edit, and the rule after it. Both texts go through ruleFrom, so a row
// must use the same form on both sides for the wrapped members to match.
struct Case {
    const char* name;
    const char* senders;  // the sender list, or a whole rule when it starts with "{"
    Edit edit;
    const char* expected;  // same form as senders
};

// Most fixtures only differ in their sender list; the rule around it carries members that no
// edit may touch.
std::string ruleFrom(const std::string& text) {
    // A sender list starts with "[", so the first character is enough to tell the two forms apart.
    // Rows that need a missing or malformed belongingCriteria or sender have to spell out the
    // whole rule.
    if (text[0] == '{') return text;
    // The recipient group has the same "d" and "m" shape as a sender group, so an edit that
    // reached beyond "sender" would show up in the comparison. For example "[]" becomes a rule
    // with name "r", that one recipient group and an empty sender list.
    return R"({"name":"r","belongingCriteria":{"recipient":[{"d":"x","m":["q"]}],"sender":)" +
           text + "}}";
}

// Parses a new tree for each row, so no row sees the edits of an earlier one. It has to return
// void because ASSERT_TRUE leaves the function with a plain return: a failed edit ends the table,
// while a mere mismatch lets the remaining rows run.
void runCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        auto rule = parsed(ruleFrom(c->senders));
        const std::string desc = c->edit.desc;
        // The last argument says whether the description counts. With false, an add may use a
        // group whatever its "d", and a new group is labelled "Added by script".
        const auto status = modifyRuleV3(rule.root(), rule.arena(), c->edit.kind, c->edit.address,
                                         c->edit.action, desc, !desc.empty());
        // The message is streamed only when the assertion fails, so error() is never read from a
        // successful result.
        ASSERT_TRUE(status.has_value()) << c->name << ": " << status.error().message;
        // Compares the whole rule, not just the sender list, so damage to the members around it
        // fails the row too.
        EXPECT_EQ(write(rule.root()), canonical(ruleFrom(c->expected))) << c->name;
    }
}

TEST(ModifyRuleV3Add, DuplicateScan) {
    const Case cases[] = {
        {"listed in a group with another description",
         R"([{"d":"a","m":["x@y"]},{"d":"b","m":[]}])",
         {Email, "x@y", Add, "b"},
         R"([{"d":"a","m":["x@y"]},{"d":"b","m":[]}])"},
        {"listed in a later group",
         R"([{"d":"a","m":["p"]},"s",{"d":"b","m":[1,"x@y"]}])",
         {Email, "x@y", Add, ""},
         R"([{"d":"a","m":["p"]},"s",{"d":"b","m":[1,"x@y"]}])"},
        {"listed as ip",
         R"([{"d":"a","i":["10.0.0.1"]}])",
         {Ip, "10.0.0.1", Add, ""},
         R"([{"d":"a","i":["10.0.0.1"]}])"},
        {"only under the other kind is no duplicate",
         R"([{"d":"g","i":["x@y"]}])",
         {Email, "x@y", Add, ""},
         R"([{"d":"g","i":["x@y"]},{"d":"Added by script","m":["x@y"]}])"},
        {"letter case differs",
         R"([{"d":"g","m":["X@y"]}])",
         {Email, "x@y", Add, ""},
         R"([{"d":"g","m":["X@y","x@y"]}])"},
        {"leading zero differs",
         R"([{"d":"g","i":["10.0.0.01"]}])",
         {Ip, "10.0.0.1", Add, ""},
         R"([{"d":"g","i":["10.0.0.01","10.0.0.1"]}])"},
        {"strings outside a list under the key are no duplicates",
         R"(["x@y",{"m":"x@y"},{"m":{"k":"x@y"}},{"m":[["x@y"]]}])",
         {Email, "x@y", Add, ""},
         R"(["x@y",{"m":["x@y"]},{"m":{"k":"x@y"}},{"m":[["x@y"]]}])"},
    };
    // runCases takes a pointer range, so a table can grow without a count to keep in step.
    runCases(std::begin(cases), std::end(cases));
}

// A group qualifies by having the key, not by what the key holds: null, 7 or an object is replaced
// by a new list and the old value is lost. With a description, "d" must also be an equal string. A
// group "want" that has only "i" does not gain an "m"; a second group "want" is appended instead,
// so descriptions need not be unique.
TEST(ModifyRuleV3Add, GroupChoice) {
    const Case cases[] = {
        {"without description: first group with the key, whatever its d",
         R"([{"d":"one","i":["1.1.1.1"]},"s",{"d":"two","m":["a"]},{"d":"three","m":["b"]}])",
         {Email, "c", Add, ""},
         R"([{"d":"one","i":["1.1.1.1"]},"s",{"d":"two","m":["a","c"]},{"d":"three","m":["b"]}])"},
        {"with description: first group with the key and that d",
         R"([{"d":"x","m":[]},{"d":"want","m":["a"],"extra":{"k":1}},{"d":"want","m":[]}])",
         {Email, "c", Add, "want"},
         R"([{"d":"x","m":[]},{"d":"want","m":["a","c"],"extra":{"k":1}},{"d":"want","m":[]}])"},
        {"with description: missing, numeric or other d, or the other kind, never chosen",
         R"([{"m":["a"]},{"d":5,"m":[]},{"d":"other","m":[]},{"d":"want","i":["1.1.1.1"]}])",
         {Email, "c", Add, "want"},
         R"([{"m":["a"]},{"d":5,"m":[]},{"d":"other","m":[]},{"d":"want","i":["1.1.1.1"]},)"
         R"({"d":"want","m":["c"]}])"},
        {"a key holding null counts as having it",
         R"([{"d":"g"},{"d":"h","m":null}])",
         {Email, "c", Add, ""},
         R"([{"d":"g"},{"d":"h","m":["c"]}])"},
        {"a key holding a number becomes a list",
         R"([{"d":"g","i":7}])",
         {Ip, "1.2.3.4", Add, ""},
         R"([{"d":"g","i":["1.2.3.4"]}])"},
        {"a key holding an object becomes a list",
         R"([{"d":"g","m":{"a":1}}])",
         {Email, "c", Add, "g"},
         R"([{"d":"g","m":["c"]}])"},
        {"appended after non-string items",
         R"([{"d":"g","m":[1,"a"]}])",
         {Email, "c", Add, ""},
         R"([{"d":"g","m":[1,"a","c"]}])"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// When no group qualifies, a new one goes to the end of the sender list with just "d" and the key
// of the address kind. Containers of the wrong type are replaced whole, not searched: a sender
// object holding "c" under "m" is discarded, and "c" ends up in a fresh group. Valid neighbours
// such as "x":1 keep their place.
TEST(ModifyRuleV3Add, NewGroup) {
    const Case cases[] = {
        {"no group with the key, no description",
         R"(["s",{"d":"g","i":[]}])",
         {Email, "c", Add, ""},
         R"(["s",{"d":"g","i":[]},{"d":"Added by script","m":["c"]}])"},
        {"no group with the description",
         R"([{"d":"g","i":[]}])",
         {Ip, "1.2.3.4", Add, "new"},
         R"([{"d":"g","i":[]},{"d":"new","i":["1.2.3.4"]}])"},
        {"empty sender list",
         R"([])",
         {Email, "c", Add, ""},
         R"([{"d":"Added by script","m":["c"]}])"},
        {"sender is an object",
         R"({"belongingCriteria":{"sender":{"d":"g","m":["c"]}}})",
         {Email, "c", Add, ""},
         R"({"belongingCriteria":{"sender":[{"d":"Added by script","m":["c"]}]}})"},
        {"sender is a string",
         R"({"belongingCriteria":{"sender":"c","x":1}})",
         {Email, "c", Add, "d"},
         R"({"belongingCriteria":{"sender":[{"d":"d","m":["c"]}],"x":1}})"},
        {"no belongingCriteria",
         R"({"name":"r"})",
         {Email, "c", Add, ""},
         R"({"name":"r","belongingCriteria":{"sender":[{"d":"Added by script","m":["c"]}]}})"},
        {"belongingCriteria is null",
         R"({"belongingCriteria":null})",
         {Email, "c", Add, ""},
         R"({"belongingCriteria":{"sender":[{"d":"Added by script","m":["c"]}]}})"},
        {"belongingCriteria is a list",
         R"({"belongingCriteria":[{"sender":[]}]})",
         {Ip, "::1", Add, ""},
         R"({"belongingCriteria":{"sender":[{"d":"Added by script","i":["::1"]}]}})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// A delete removes each string equal to the address from the lists of its kind in all groups, and
// ignores the description. Numbers, null and nested lists stay, so ["x"] inside a list survives a
// delete of "x". Groups where the key is absent or holds something other than a list are left as
// they are.
TEST(ModifyRuleV3Delete, FiltersEveryList) {
    const Case cases[] = {
        {"every occurrence in every group",
         R"([{"d":"a","m":["x","k","x"]},{"d":"b","m":["x","l"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"a","m":["k"]},{"d":"b","m":["l"]}])"},
        {"non-strings stay in their order",
         R"([{"d":"a","m":["k",1,"x",null,["x"],"x"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"a","m":["k",1,null,["x"]]}])"},
        {"only non-string items: the group survives",
         R"([{"d":"a","m":[{"x":1},2]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"a","m":[{"x":1},2]}])"},
        {"the other kind is not touched",
         R"([{"d":"a","m":["k"],"i":["x"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"a","m":["k"],"i":["x"]}])"},
        {"nothing matches: same elements, same order",
         R"(["s",{"d":"a","m":["k"]},7,{"d":"b","m":"x"},{"d":"c","m":null},{"d":"e"}])",
         {Email, "x", Delete, "ignored"},
         R"(["s",{"d":"a","m":["k"]},7,{"d":"b","m":"x"},{"d":"c","m":null},{"d":"e"}])"},
        {"the description plays no part",
         R"([{"d":"a","m":["x","k"]},{"d":"b","m":["x","l"]}])",
         {Email, "x", Delete, "b"},
         R"([{"d":"a","m":["k"]},{"d":"b","m":["l"]}])"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ModifyRuleV3Delete, DropsGroupsLeftEmpty) {
    const Case cases[] = {
        {"the only address of a group",
         R"([{"d":"a","m":["x"],"note":"n"},{"d":"b","m":["k"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"b","m":["k"]}])"},
        {"a list that was empty before, address nowhere",
         R"([{"d":"a","i":[]},{"d":"b","i":["1.1.1.1"]},{"d":"c","i":[]}])",
         {Ip, "9.9.9.9", Delete, ""},
         R"([{"d":"b","i":["1.1.1.1"]}])"},
        {"other kind empty, a string or null does not hold addresses",
         R"([{"d":"a","m":["x"],"i":[]},{"d":"b","m":[],"i":"1.1.1.1"},{"d":"c","m":["x"],"i":null}])",
         {Email, "x", Delete, ""},
         R"([])"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// When the other kind still has items, only the emptied key is removed, not left as an empty list,
// and the group keeps its position and other members. Non-string items count as content: the list
// [0] keeps its group alive after the last ip is gone.
TEST(ModifyRuleV3Delete, MixedGroupKeepsTheOtherKind) {
    const Case cases[] = {
        {"emptied list removed, group stays in place",
         R"([{"d":"a","m":["k"]},{"d":"mix","m":["x"],"i":["1.1.1.1"],"note":1},{"d":"b","m":["l"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"a","m":["k"]},{"d":"mix","i":["1.1.1.1"],"note":1},{"d":"b","m":["l"]}])"},
        {"list that was already empty",
         R"([{"d":"mix","m":[],"i":["1.1.1.1"]}])",
         {Email, "x", Delete, ""},
         R"([{"d":"mix","i":["1.1.1.1"]}])"},
        {"other kind holding only non-strings",
         R"([{"d":"mix","i":["1.1.1.1"],"m":[0]}])",
         {Ip, "1.1.1.1", Delete, ""},
         R"([{"d":"mix","m":[0]}])"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// Runs several edits on one tree, to show that removing the emptied "m" key does not endanger the
// ips in later calls.
TEST(ModifyRuleV3Delete, LaterDeletesOfAMixedGroupLoseNothing) {
    auto rule = parsed(
        R"({"belongingCriteria":{"sender":[{"d":"mix","m":["x"],"i":["1.1.1.1","2.2.2.2"]}]}})");
    struct Step {
        Edit edit;
        const char* senders;
    };
    // The order matters, as each expected list is the state after all edits so far. The first step
    // removes "m" from the group, so the later add of "x" finds no "mix" group with that key and
    // appends a second one. The last step then empties and drops the first group while the second
    // stays.
    const Step steps[] = {
        {{Email, "x", Delete, ""}, R"([{"d":"mix","i":["1.1.1.1","2.2.2.2"]}])"},
        {{Email, "y", Delete, ""}, R"([{"d":"mix","i":["1.1.1.1","2.2.2.2"]}])"},
        {{Ip, "1.1.1.1", Delete, ""}, R"([{"d":"mix","i":["2.2.2.2"]}])"},
        {{Email, "x", Add, "mix"}, R"([{"d":"mix","i":["2.2.2.2"]},{"d":"mix","m":["x"]}])"},
        {{Ip, "2.2.2.2", Delete, ""}, R"([{"d":"mix","m":["x"]}])"},
    };
    for (const auto& s : steps) {
        // Stops at the first failed edit, because the later expectations build on its result.
        ASSERT_TRUE(modifyRuleV3(rule.root(), rule.arena(), s.edit.kind, s.edit.address,
                                 s.edit.action, s.edit.desc, s.edit.desc[0] != '\0'));
        // The steps have no names, so the action and address identify the failing one.
        EXPECT_EQ(write(rule.root()),
                  canonical(std::string(R"({"belongingCriteria":{"sender":)") + s.senders + "}}"))
            << tarn::rule::actionText(s.edit.action) << " " << s.edit.address;
    }
}

// A delete leaves a sender list behind even when there was nothing to delete from: {"a":[1]} gains
// a belongingCriteria with an empty "sender". A sender of another type is replaced by an empty
// list, along with any addresses inside it.
TEST(ModifyRuleV3Delete, SenderListMissingOrNotAList) {
    const Case cases[] = {
        {"no sender",
         R"({"belongingCriteria":{"recipient":[]}})",
         {Email, "x", Delete, ""},
         R"({"belongingCriteria":{"recipient":[],"sender":[]}})"},
        {"sender is an object",
         R"({"belongingCriteria":{"sender":{"m":["x"]}}})",
         {Email, "x", Delete, ""},
         R"({"belongingCriteria":{"sender":[]}})"},
        {"sender is null",
         R"({"belongingCriteria":{"sender":null}})",
         {Ip, "x", Delete, ""},
         R"({"belongingCriteria":{"sender":[]}})"},
        {"no belongingCriteria",
         R"({"a":[1]})",
         {Ip, "x", Delete, ""},
         R"({"a":[1],"belongingCriteria":{"sender":[]}})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// Both actions must refuse a root that is not an object and leave it unchanged, unlike a malformed
// belongingCriteria or sender, which they replace.
TEST(ModifyRuleV3, RuleThatIsNotAnObjectIsAnErrorAndStays) {
    for (const auto action : {Add, Delete}) {
        for (const char* text : {"null", R"([{"m":["x"]}])", R"("x")"}) {
            auto rule = parsed(text);
            const auto status =
                modifyRuleV3(rule.root(), rule.arena(), Email, "x", action, "", false);
            ASSERT_FALSE(status.has_value()) << text;
            // The wording is matched exactly, so changing the message means changing this test as
            // well.
            EXPECT_EQ(status.error().message, "правило не является JSON-объектом");
            EXPECT_EQ(write(rule.root()), canonical(text));
        }
    }
}

// The rule may be a node deep inside a larger document. The edit gets that document's arena and
// works in place, so writing the outer root shows the new address without copying the rule back.
TEST(ModifyRuleV3, ChangesTheRuleInsideTheCallersTree) {
    auto answer =
        parsed(R"({"data":{"rule":{"belongingCriteria":{"sender":[{"d":"g","m":["a"]}]}}}})");
    auto* data = answer.root().find("data");
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(data, nullptr);
    auto* rule = data->find("rule");
    ASSERT_NE(rule, nullptr);
    ASSERT_TRUE(modifyRuleV3(*rule, answer.arena(), Email, "b", Add, "", false));
    EXPECT_EQ(
        write(answer.root()),
        canonical(
            R"({"data":{"rule":{"belongingCriteria":{"sender":[{"d":"g","m":["a","b"]}]}}}})"));
}

}  // namespace
