// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

#include "single_edit.h"
#include "tree_text.h"

namespace {

using tarn::json::write;
using tarn::rule::modifyRuleLegacy;
using tree_text::canonical;
using tree_text::parsed;
using enum tarn::rule::AddressKind;
using enum tarn::rule::EditAction;

// The closing line break is part of the expected text, because the tests compare the whole output
// and not a piece of it.
const std::string kWarningLine =
    "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется\n";

// One edit and the rule it must leave behind. Both texts go through ruleFrom, so a short list and
// a full rule can stand in the same table.
struct Case {
    const char* name;
    const char* senders;  // the sender list, or a whole rule when it starts with "{"
    tarn::rule::AddressKind kind;
    const char* address;
    tarn::rule::EditAction action;
    const char* expected;  // same form as senders
};

// The wrapped list gets a recipient with a "type", the mark of the legacy layout. A case whose
// "sender" is missing or no list can't be told by a list alone, so it spells the whole rule, which
// is passed on as it is.
std::string ruleFrom(const std::string& text) {
    if (text[0] == '{') return text;
    return R"({"name":"r","belongingCriteria":{"recipient":[{"type":"x"}],"sender":)" + text + "}}";
}

// The edits run with an empty description and the flag off, so nothing may be printed. The whole
// rule is compared, which also holds "name" and "recipient" in place. A failed ASSERT_TRUE returns
// from this function and skips the cases after it; the macro needs the void return type.
void runCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        auto rule = parsed(ruleFrom(c->senders));
        std::ostringstream out;
        const auto status = modifyRuleLegacy(rule.root(), rule.arena(), c->kind, c->address,
                                             c->action, "", false, out);
        ASSERT_TRUE(status.has_value()) << c->name << ": " << status.error().message;
        EXPECT_EQ(write(rule.root()), canonical(ruleFrom(c->expected))) << c->name;
        EXPECT_EQ(out.str(), "") << c->name;
    }
}

// An entry is a duplicate when it is an object whose "type" and "value" both equal the wanted ones
// byte for byte; further members such as "x" don't matter. A missing value reads as empty text, so
// adding "" finds {"type":"CIDR"} and appends nothing. A "sender" that is no list is discarded and
// not searched: the object holding "::1" gives way to a new list with one entry.
TEST(ModifyRuleLegacyAdd, AppendsUnlessTheSameEntryIsListed) {
    const Case cases[] = {
        {"new entry at the end", R"(["s",{"type":"EMailMask","value":"a@b"}])", Email, "c@d", Add,
         R"(["s",{"type":"EMailMask","value":"a@b"},{"type":"EMailMask","value":"c@d"}])"},
        {"already listed",
         R"([{"type":"CIDR","value":"10.0.0.0/8"},{"type":"EMailMask","value":"a@b","x":1}])",
         Email, "a@b", Add,
         R"([{"type":"CIDR","value":"10.0.0.0/8"},{"type":"EMailMask","value":"a@b","x":1}])"},
        {"same value under the other type is no duplicate",
         R"([{"type":"EMailMask","value":"1.2.3.4"}])", Ip, "1.2.3.4", Add,
         R"([{"type":"EMailMask","value":"1.2.3.4"},{"type":"CIDR","value":"1.2.3.4"}])"},
        {"letter case of type or value differs",
         R"([{"type":"emailmask","value":"a@b"},{"type":"EMailMask","value":"A@b"}])", Email, "a@b",
         Add,
         R"([{"type":"emailmask","value":"a@b"},{"type":"EMailMask","value":"A@b"},)"
         R"({"type":"EMailMask","value":"a@b"}])"},
        {"entries without type or string value never match",
         R"([{"value":"a@b"},{"type":"EMailMask"},{"type":"EMailMask","value":["a@b"]},["a@b"]])",
         Email, "a@b", Add,
         R"([{"value":"a@b"},{"type":"EMailMask"},{"type":"EMailMask","value":["a@b"]},["a@b"],)"
         R"({"type":"EMailMask","value":"a@b"}])"},
        {"an empty address matches a missing value", R"([{"type":"CIDR"}])", Ip, "", Add,
         R"([{"type":"CIDR"}])"},
        {"no prefix length is added", R"([])", Ip, "10.1.1.1", Add,
         R"([{"type":"CIDR","value":"10.1.1.1"}])"},
        {"sender missing", R"({"belongingCriteria":{}})", Ip, "::1", Add,
         R"({"belongingCriteria":{"sender":[{"type":"CIDR","value":"::1"}]}})"},
        {"sender not a list", R"({"belongingCriteria":{"sender":{"type":"CIDR","value":"::1"}}})",
         Ip, "::1", Add, R"({"belongingCriteria":{"sender":[{"type":"CIDR","value":"::1"}]}})"},
        {"belongingCriteria not an object", R"({"belongingCriteria":"x","k":0})", Email, "a", Add,
         R"({"belongingCriteria":{"sender":[{"type":"EMailMask","value":"a"}]},"k":0})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

TEST(ModifyRuleLegacyDelete, RemovesEveryMatchingEntryWhole) {
    const Case cases[] = {
        {"repeated entries, others keep their order",
         R"(["s",{"type":"CIDR","value":"1.1.1.1"},{"type":"EMailMask","value":"1.1.1.1"},)"
         R"({"type":"CIDR","value":"1.1.1.1","note":"n"},{"type":"CIDR","value":"2.2.2.2"}])",
         Ip, "1.1.1.1", Delete,
         R"(["s",{"type":"EMailMask","value":"1.1.1.1"},{"type":"CIDR","value":"2.2.2.2"}])"},
        {"nothing matches", R"([{"type":"CIDR","value":"1.1.1.10"},3,{"value":"1.1.1.1"}])", Ip,
         "1.1.1.1", Delete, R"([{"type":"CIDR","value":"1.1.1.10"},3,{"value":"1.1.1.1"}])"},
        {"sender missing", R"({"belongingCriteria":{"recipient":[{"type":1}]}})", Email, "a",
         Delete, R"({"belongingCriteria":{"recipient":[{"type":1}],"sender":[]}})"},
        {"sender a string", R"({"belongingCriteria":{"sender":"a"}})", Email, "a", Delete,
         R"({"belongingCriteria":{"sender":[]}})"},
    };
    runCases(std::begin(cases), std::end(cases));
}

// The flag decides and not the text: the third case passes the same "group" with the flag off and
// must print nothing.
TEST(ModifyRuleLegacy, WarnsFirstWhenADescriptionIsGiven) {
    struct Warn {
        tarn::rule::AddressKind kind;
        tarn::rule::EditAction action;
        bool descFlag;
        std::string printed;
    };
    const Warn cases[] = {
        {Email, Add, true, kWarningLine},
        {Ip, Delete, true, kWarningLine},
        {Email, Add, false, ""},
    };
    for (const auto& c : cases) {
        auto rule = parsed(R"({"belongingCriteria":{"sender":[]}})");
        std::ostringstream out;
        const auto status = modifyRuleLegacy(rule.root(), rule.arena(), c.kind, "a", c.action,
                                             "group", c.descFlag, out);
        EXPECT_TRUE(status.has_value()) << tarn::rule::actionText(c.action);
        EXPECT_EQ(out.str(), c.printed) << tarn::rule::actionText(c.action);
    }
    // The warning comes before the edit, so a rule the edit refuses still gets it.
    auto notAnObject = parsed("[]");
    std::ostringstream out;
    // The edit fails on the array, yet the output checked next must already hold the warning.
    // Printing after the edit would lose it.
    EXPECT_FALSE(modifyRuleLegacy(notAnObject.root(), notAnObject.arena(), Email, "a", Add, "group",
                                  true, out)
                     .has_value());
    EXPECT_EQ(out.str(), kWarningLine);
}

// The text is a bare sender list with an entry that the deletion would match. It must be refused
// because the rule itself has to be an object, and the entry must survive.
TEST(ModifyRuleLegacy, RuleThatIsNotAnObjectIsAnErrorAndStays) {
    const std::string text = R"([{"type":"CIDR","value":"a"}])";
    auto rule = parsed(text);
    std::ostringstream out;
    const auto status =
        modifyRuleLegacy(rule.root(), rule.arena(), Ip, "a", Delete, "", false, out);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(write(rule.root()), canonical(text));
}

// A stream buffer whose every write fails, like standard output on a closed pipe.
struct FailingBuffer : std::streambuf {
    // No put area is ever set, so the stream can't store a character on its own and has to come
    // here; eof reports the failure.
    int overflow(int) override { return traits_type::eof(); }
    // Reporting zero characters written makes the stream set its badbit, so a string insertion
    // fails as well as a single character.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(ModifyRuleLegacy, FailedWarningIsIgnored) {
    // With goodbit the stream records a failure silently in its state; with the other mask the
    // same failure throws std::ios::failure. The edit has to get past both.
    for (const auto throwing : {std::ios::goodbit, std::ios::badbit | std::ios::failbit}) {
        FailingBuffer buffer;
        std::ostream out(&buffer);
        // Set while the stream is still good, since setting a mask that covers a flag already
        // raised would throw at once.
        out.exceptions(throwing);
        auto rule = parsed(R"({"belongingCriteria":{"sender":[]}})");
        const auto status =
            modifyRuleLegacy(rule.root(), rule.arena(), Email, "a", Add, "g", true, out);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(
            write(rule.root()),
            canonical(R"({"belongingCriteria":{"sender":[{"type":"EMailMask","value":"a"}]}})"));
        // A failed write leaves badbit set, and a stream in that state ignores later output. So
        // good() holds here only if the state was cleared after the warning.
        EXPECT_TRUE(out.good()) << "the answer printed after the warning must still go out";
    }
}

}  // namespace
