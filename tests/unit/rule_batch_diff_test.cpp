// SPDX-License-Identifier: Apache-2.0
// What restoring one rule over another changes in the sender list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule/sender_diff.h"
#include "tree_text.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;
using tree_text::parsed;

// "Back" is what the second rule has and the first lacks, "Gone" the reverse. Addresses are
// compared by kind and text over the whole list: p@q is an email in the backup but sits under "i"
// in the current rule, so it shows on both sides.
TEST(SenderDifference, AddressesAndGroupsBothWays) {
    // The backup before a delete dropped the empty group "old" and the address p@q.
    const auto backup = parsed(R"({"belongingCriteria":{"sender":[
        {"d":"spam","m":["p@q","r@s"],"i":["1.1.1.1"]},{"d":"old","m":[]},{"d":"old","i":["2.2.2.2"]},
        {"m":["r@s"]},{"d":"carried"}]}})");
    const auto current = parsed(R"({"belongingCriteria":{"sender":[
        {"d":"spam","m":["r@s","t@u"],"i":["1.1.1.1"]},{"d":"old","i":["2.2.2.2"]},{"m":["r@s"]},
        {"d":"new","i":["p@q"]}]}})");
    const auto difference = tarn::rule::senderDifference(current.root(), backup.root());
    EXPECT_EQ(difference.addressesBack, (std::vector<Address>{{AddressKind::Email, "p@q"}}));
    EXPECT_EQ(difference.addressesGone,
              (std::vector<Address>{{AddressKind::Email, "t@u"}, {AddressKind::Ip, "p@q"}}));
    // Groups count with repeats: the backup has "old" twice and the current rule once, so one
    // comes back. "carried", with neither "m" nor "i", is not reported.
    EXPECT_EQ(difference.groupsBack, (std::vector<std::string>{"old"}));
    EXPECT_EQ(difference.groupsGone, (std::vector<std::string>{"new"}));
    EXPECT_FALSE(difference.empty());
}

// a@b is on both sides despite the different layouts, so only the IP comes back. The entry of
// another type and the one with a number as value are ignored.
TEST(SenderDifference, EachRuleReadByItsOwnLayout) {
    const auto legacyRule = parsed(R"({"belongingCriteria":{"recipient":[{"type":"CIDR"}],"sender":[
        {"type":"EMailMask","value":"a@b"},{"type":"CIDR","value":"1.1.1.1"},
        {"type":"Other","value":"x"},{"type":"CIDR","value":5}]}})");
    const auto v3Rule = parsed(R"({"belongingCriteria":{"sender":[{"d":"g","m":["a@b"]}]}})");
    const auto difference = tarn::rule::senderDifference(v3Rule.root(), legacyRule.root());
    EXPECT_EQ(difference.addressesBack, (std::vector<Address>{{AddressKind::Ip, "1.1.1.1"}}));
    EXPECT_TRUE(difference.addressesGone.empty());
    EXPECT_TRUE(difference.groupsBack.empty());
    EXPECT_EQ(difference.groupsGone, (std::vector<std::string>{"g"}));
}

TEST(SenderDifference, SameSendersInAnotherOrderIsNoDifference) {
    const auto a =
        parsed(R"({"belongingCriteria":{"sender":[{"d":"x","m":["a@b","c@d"]},{"d":"y"}]}})");
    // A repeated address counts once, unlike a repeated group.
    const auto b = parsed(
        R"({"name":"n","belongingCriteria":{"sender":[{"d":"y"},{"d":"x","m":["c@d","a@b","a@b"]}]}})");
    EXPECT_TRUE(tarn::rule::senderDifference(a.root(), b.root()).empty());
    // A rule without any sender list, or one that is null, simply has no senders.
    EXPECT_TRUE(tarn::rule::senderDifference(parsed("null").root(), parsed("{}").root()).empty());
}

}  // namespace
