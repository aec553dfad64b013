// SPDX-License-Identifier: Apache-2.0
// Whether and where a rule lists an address, and which listed networks hold an IP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rule/ip_network.h"
#include "rule/listed.h"
#include "tree_text.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;
using tree_text::parsed;

// The prefix is optional and must fit the family: 0 to 32 for IPv4, 0 to 128 for IPv6. Its
// spelling counts too: "08" and "+8" are refused although both would read as 8. Nothing is
// trimmed, so a trailing space makes the whole text invalid, as does a zone such as "%eth0".
TEST(IpNetworkParse, AcceptsAddressesAndInRangePrefixesOnly) {
    struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"10.0.0.1", true},
        {"10.0.0.0/8", true},
        {"0.0.0.0/0", true},
        {"1.2.3.4/32", true},
        {"2001:db8::/32", true},
        {"::1", true},
        {"::ffff:1.2.3.4", true},
        {"2001:db8::1/128", true},
        {"1.2.3.4/33", false},
        {"2001:db8::/129", false},
        {"1.2.3.4/", false},
        {"1.2.3.4/08", false},
        {"1.2.3.4/+8", false},
        {"1.2.3.4/8/8", false},
        {"1.2.3.01", false},
        {"1.2.3", false},
        {"1.2.3.4 ", false},
        {"fe80::1%eth0", false},
        {"", false},
        {"/8", false},
        {"a@b", false},
        {"1.2.3.4/1000", false},
        {"1.2.3.256", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarn::rule::parseIpNetwork(c.text).has_value(), c.valid) << c.text;
    // Longer than any textual address, with or without a prefix, so the parser has to refuse it by
    // itself and not cut it down to something that fits.
    std::string longText(200, '1');
    EXPECT_FALSE(tarn::rule::parseIpNetwork(longText));
}

TEST(IpNetworkCover, SameFamilyAndLeadingBits) {
    struct {
        const char* outer;
        const char* inner;
        bool covers;
    } cases[] = {
        {"10.0.0.0/8", "10.255.1.2", true},
        {"10.0.0.0/8", "11.0.0.0", false},
        {"10.1.2.3/8", "10.9.9.9", true},
        {"10.0.0.0/9", "10.128.0.1", false},
        {"10.0.0.0/9", "10.127.0.1", true},
        {"0.0.0.0/0", "192.0.2.1", true},
        {"10.0.0.0/16", "10.0.0.0/8", false},
        {"10.0.0.0/8", "10.0.0.0/16", true},
        {"1.2.3.4", "1.2.3.4", true},
        {"1.2.3.4", "1.2.3.5", false},
        {"2001:db8::/32", "2001:db8:1::5", true},
        {"2001:db8::/33", "2001:db8:8000::", false},
        {"::/0", "1.2.3.4", false},
        {"0.0.0.0/0", "::1", false},
        {"::ffff:0:0/96", "1.2.3.4", false},
    };
    for (const auto& c : cases) {
        const auto outer = tarn::rule::parseIpNetwork(c.outer);
        const auto inner = tarn::rule::parseIpNetwork(c.inner);
        // Both optionals are dereferenced below, so a row that fails to parse has to end the test
        // here.
        ASSERT_TRUE(outer && inner) << c.outer << " " << c.inner;
        EXPECT_EQ(tarn::rule::coversNetwork(*outer, *inner), c.covers) << c.outer << " " << c.inner;
    }
}

// The part of a ListedPlace that the tests compare as a list; the description is checked
// separately where it matters.
struct Found {
    size_t element;
    std::string value;
};

std::vector<Found> found(const std::vector<tarn::rule::ListedPlace>& places) {
    std::vector<Found> out;
    for (const auto& p : places) out.push_back({p.element, p.value});
    return out;
}

// EXPECT_EQ on two vectors of Found compares their elements with this.
bool operator==(const Found& a, const Found& b) {
    return a.element == b.element && a.value == b.value;
}

void PrintTo(const Found& f, std::ostream* out) { *out << f.element << ":" << f.value; }

// Only an object element whose "i" is an array takes part: the bare string and the element with
// "i" as a string are passed over, and so are "bad/8" and the number 1 inside lists.
TEST(RuleListed, V3PlacesAreTheDuplicateScanAndCoversAreNetworksAround) {
    const auto rule = parsed(R"({"belongingCriteria":{"sender":[
        {"d":"spam","m":["10.0.0.1"],"i":["10.0.0.0/8","bad/8","10.0.0.1"]},
        "10.0.0.1",
        {"i":"10.0.0.1"},
        {"d":7,"i":[1,"10.0.0.1","2001:db8::/32","10.0.0.0/24","10.0.1.0/24"]}]}})");
    const auto listing = tarn::rule::findListed(rule.root(), {AddressKind::Ip, "10.0.0.1"});
    EXPECT_EQ(listing.layout, tarn::rule::RuleLayout::V3);
    EXPECT_TRUE(listing.listed());
    // Elements are numbered by their position in the sender array, skipped ones included, hence 3
    // for the second place.
    EXPECT_EQ(found(listing.places), (std::vector<Found>{{0, "10.0.0.1"}, {3, "10.0.0.1"}}));
    EXPECT_EQ(listing.places[0].description, "spam");
    // A "d" that is no string gives no description, yet the group's addresses still count.
    EXPECT_EQ(listing.places[1].description, std::nullopt);
    EXPECT_EQ(found(listing.covers), (std::vector<Found>{{0, "10.0.0.0/8"}, {3, "10.0.0.0/24"}}));

    // The same text asked for as an email is looked up in "m" alone, and no networks are reported
    // for it.
    const auto email = tarn::rule::findListed(rule.root(), {AddressKind::Email, "10.0.0.1"});
    EXPECT_EQ(found(email.places), (std::vector<Found>{{0, "10.0.0.1"}}));
    EXPECT_TRUE(email.covers.empty());
}

TEST(RuleListed, CoverAloneIsNotListed) {
    const auto rule =
        parsed(R"({"belongingCriteria":{"sender":[{"d":"nets","i":["2001:db8::/32"]}]}})");
    const auto listing = tarn::rule::findListed(rule.root(), {AddressKind::Ip, "2001:db8::7"});
    EXPECT_FALSE(listing.listed());
    EXPECT_EQ(found(listing.covers), (std::vector<Found>{{0, "2001:db8::/32"}}));
}

// The type must match exactly: the EMailMask entry and the lower-case "cidr" are ignored although
// their values are equal, and the group-style entry has no type at all. An extra member such as
// "x" does not disqualify an entry.
TEST(RuleListed, LegacyLooksAtEntriesOfTheKindsType) {
    const auto rule = parsed(R"({"belongingCriteria":{"recipient":[{"type":null}],"sender":[
        {"type":"EMailMask","value":"1.2.3.4"},
        {"type":"CIDR","value":"1.2.0.0/16"},
        {"type":"cidr","value":"1.2.3.4"},
        {"type":"CIDR","value":"1.2.3.4","x":1},
        {"m":["1.2.3.4"]}]}})");
    const auto listing = tarn::rule::findListed(rule.root(), {AddressKind::Ip, "1.2.3.4"});
    EXPECT_EQ(listing.layout, tarn::rule::RuleLayout::Legacy);
    EXPECT_EQ(found(listing.places), (std::vector<Found>{{3, "1.2.3.4"}}));
    EXPECT_EQ(found(listing.covers), (std::vector<Found>{{1, "1.2.0.0/16"}}));
}

// The last text does contain a@b, but its sender is an object and not an array, so the list inside
// is not looked at.
TEST(RuleListed, RuleWithoutSenderListListsNothing) {
    for (const char* text : {"null", "[]", R"({"belongingCriteria":[]})",
                             R"({"belongingCriteria":{"sender":{"m":["a@b"]}}})"}) {
        const auto rule = parsed(text);
        const auto listing = tarn::rule::findListed(rule.root(), {AddressKind::Email, "a@b"});
        EXPECT_FALSE(listing.listed()) << text;
        EXPECT_TRUE(listing.covers.empty()) << text;
    }
}

}  // namespace
