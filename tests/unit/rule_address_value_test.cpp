// SPDX-License-Identifier: Apache-2.0
// One address in other forms: which forms are equal in value, and where check and the reports
// find them in a rule, which stays as it was.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "json/json.h"
#include "rule/address_twins.h"
#include "rule/address_value.h"
#include "rule/feed_index.h"
#include "rule/listed.h"
#include "tree_text.h"

namespace {

using tarn::rule::Address;
using tarn::rule::AddressKind;
using tree_text::parsed;

TEST(RuleAddressValue, FormsOfOneAddress) {
    struct {
        AddressKind kind;
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {AddressKind::Ip, "2001:db8:abcd:12::1", "2001:db8:abcd:0012:0000:0000:0000:0001/128",
         true},
        {AddressKind::Ip, "2001:db8::1", "2001:0db8:0:0:0:0:0:1", true},
        {AddressKind::Ip, "2001:db8::1", "2001:DB8::1", true},
        {AddressKind::Ip, "2001:db8::/32", "2001:0DB8:0000::/32", true},
        {AddressKind::Ip, "::", "0:0:0:0:0:0:0:0/128", true},
        {AddressKind::Ip, "192.0.2.1", "192.0.2.1/32", true},
        {AddressKind::Ip, "10.0.0.0/8", "10.0.0.0/8", false},  // the same bytes: no other form
        {AddressKind::Ip, "192.0.2.1", "192.0.2.1/31", false},
        {AddressKind::Ip, "192.0.2.0/24", "192.0.2.0/25", false},
        {AddressKind::Ip, "10.0.0.0/8", "10.1.2.3/8", false},
        {AddressKind::Ip, "2001:db8::1", "2001:db8::1/64", false},
        {AddressKind::Ip, "192.0.2.1", "::ffff:192.0.2.1", false},
        {AddressKind::Ip, "192.0.2.1", "::ffff:c000:201/128", false},
        {AddressKind::Ip, "::ffff:192.0.2.1", "::FFFF:c000:201", true},
        {AddressKind::Ip, "192.0.2.1", "192.0.2.01", false},  // not read as an address
        {AddressKind::Email, "bad0@phish0.example", "BAD0@PHISH0.EXAMPLE", false},
        {AddressKind::Email, "bad0@phish0.example", "bad0@PHISH0.Example", true},
        {AddressKind::Email, "Bad0@phish0.example", "bad0@phish0.example", false},
        {AddressKind::Email, "\"a@B\"@x.example", "\"a@B\"@X.EXAMPLE", true},
        {AddressKind::Email, "a@[IPv6:2001:db8::1]", "a@[ipv6:2001:DB8::1]", true},
        {AddressKind::Email, "почта@пример.рф", "почта@ПРИМЕР.РФ", false},  // ASCII case alone
        {AddressKind::Email, "a@x.example", "a@x.example.", false},
        {AddressKind::Email, "example.com", "EXAMPLE.COM", false},  // no '@', no value
        {AddressKind::Email, "a@x", "a@x", false},
    };
    for (const auto& c : cases) {
        // Each pair is compared in both orders, because the answer must not depend on which text
        // comes from the rule and which from the query.
        EXPECT_EQ(tarn::rule::sameValueOtherForm(c.kind, c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(tarn::rule::sameValueOtherForm(c.kind, c.b, c.a), c.equal) << c.b << " " << c.a;
    }
    // The kinds are apart: an IP text under "m" is compared as text.
    EXPECT_FALSE(tarn::rule::sameValueOtherForm(AddressKind::Email, "192.0.2.1", "192.0.2.1/32"));
    // Of two forms of one value, at most one is the canonical one.
    for (const auto& c : cases) {
        if (!c.equal) continue;
        // Neither text being canonical is allowed; only both at once fails.
        EXPECT_FALSE(tarn::rule::isCanonicalForm(c.kind, c.a) &&
                     tarn::rule::isCanonicalForm(c.kind, c.b))
            << c.a << " " << c.b;
    }
}

TEST(RuleAddressValue, CanonicalForms) {
    struct {
        AddressKind kind;
        const char* text;
        bool canonical;
    } cases[] = {
        {AddressKind::Email, "A.b@x.example", true}, {AddressKind::Email, "a@X.example", false},
        {AddressKind::Email, "no-at", true},         {AddressKind::Ip, "192.0.2.1", true},
        {AddressKind::Ip, "192.0.2.1/32", false},    {AddressKind::Ip, "192.0.2.0/24", true},
        {AddressKind::Ip, "2001:db8::1", true},      {AddressKind::Ip, "2001:DB8::1", false},
        {AddressKind::Ip, "2001:db8:0::1", false},   {AddressKind::Ip, "2001:db8::1/128", false},
        {AddressKind::Ip, "2001:db8::/32", true},    {AddressKind::Ip, "2001:db8:0::/32", false},
        {AddressKind::Ip, "::ffff:192.0.2.1", true}, {AddressKind::Ip, "::ffff:c000:201", false},
        {AddressKind::Ip, "2001:db8::/032", true},  // no value
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarn::rule::isCanonicalForm(c.kind, c.text), c.canonical) << c.text;
}

// findListed splits its result in two: places holds entries with the very same bytes, equivalents
// holds entries of the same kind and value written differently.
TEST(RuleAddressValue, CheckNamesOtherFormsAndListsOnlyTheExactOne) {
    const auto rule = parsed(R"({"belongingCriteria":{"sender":[
        {"d":"Ручной","m":["bad0@phish0.example","BAD0@phish0.example"],
         "i":["2001:db8:abcd:0012:0000:0000:0000:0001/128","2001:db8:abcd:12::1/64"]},
        {"m":["bad0@PHISH0.EXAMPLE"],"i":["2001:db8:abcd:12::1"]},
        {"d":"Фид","i":["2001:DB8:ABCD:12::1"],"m":["2001:db8:abcd:12::1"]}]}})");
    // Element 1 has these exact bytes. The long /128 form in element 0 and the upper-case form in
    // element 2 are equivalents. The /64 entry is another value, and the same text under "m" in
    // element 2 is of the email kind, so neither is reported.
    const auto ip = tarn::rule::findListed(rule.root(), {AddressKind::Ip, "2001:db8:abcd:12::1"});
    ASSERT_EQ(ip.places.size(), 1u);
    EXPECT_EQ(ip.places[0].element, 1u);
    // The size is asserted first because the lines below index into the list. Equivalents come in
    // the order of the rule, so element 0 precedes element 2.
    ASSERT_EQ(ip.equivalents.size(), 2u);
    EXPECT_EQ(ip.equivalents[0].value, "2001:db8:abcd:0012:0000:0000:0000:0001/128");
    EXPECT_EQ(ip.equivalents[0].description, "Ручной");
    EXPECT_EQ(ip.equivalents[1].value, "2001:DB8:ABCD:12::1");
    EXPECT_EQ(ip.equivalents[1].element, 2u);

    // This spelling is nowhere in the rule, so the entry that was an exact match above now joins
    // the equivalents and makes them three.
    const auto other =
        tarn::rule::findListed(rule.root(), {AddressKind::Ip, "2001:db8:abcd:12::0001"});
    // Equivalents alone do not make an address listed.
    EXPECT_FALSE(other.listed());
    EXPECT_EQ(other.equivalents.size(), 3u);

    const auto email =
        tarn::rule::findListed(rule.root(), {AddressKind::Email, "bad0@Phish0.Example"});
    EXPECT_FALSE(email.listed());
    ASSERT_EQ(email.equivalents.size(), 2u);
    EXPECT_EQ(email.equivalents[0].value, "bad0@phish0.example");
    EXPECT_EQ(email.equivalents[1].value, "bad0@PHISH0.EXAMPLE");
    // Element 1 has no "d", which shows as an absent description.
    EXPECT_FALSE(email.equivalents[1].description);
}

// findTwins pairs chosen feed addresses with rule entries of the same value in another form. An
// entry with the same bytes as the feed address is no twin of it.
TEST(RuleAddressTwins, AddedAddressesWithOtherFormsInTheRule) {
    const std::string text = R"({"belongingCriteria":{"sender":[
        {"d":"Ручной","m":["bad0@phish0.example","x@y.example"],"i":["192.0.2.1/32"]},
        {"d":"Фид","m":["BAD0@PHISH0.EXAMPLE","bad0@PHISH0.example"],"i":["192.0.2.1"]}]}})";
    const auto rule = parsed(text);
    const std::vector<Address> feed = {
        {AddressKind::Email, "bad0@Phish0.Example"},  // 0: chosen
        {AddressKind::Ip, "192.0.2.1"},               // 1: chosen, listed as it is too
        {AddressKind::Email, "x@Y.EXAMPLE"},          // 2: not chosen
        {AddressKind::Email, "bad0@PHISH0.example"},  // 3: chosen, listed as it is too
        {AddressKind::Email, "BAD0@phish0.example"},  // 4: chosen; the local part tells case
    };
    const tarn::rule::FeedIndex index(feed);
    const std::vector<size_t> chosen = {0, 1, 3, 4};
    const auto twins = tarn::rule::findTwins(rule.root(), index, chosen, 100);
    std::vector<std::string> found;
    // Each pair is written as feed text, listed text and sender element, so one comparison covers
    // content and order together.
    for (const auto& twin : twins.named)
        found.push_back(feed[twin.feedPosition].text + " = " + twin.listed.value + " @" +
                        std::to_string(twin.listed.element));
    EXPECT_EQ(found, (std::vector<std::string>{
                         "bad0@Phish0.Example = bad0@phish0.example @0",
                         "bad0@PHISH0.example = bad0@phish0.example @0",
                         "192.0.2.1 = 192.0.2.1/32 @0",
                         "BAD0@phish0.example = BAD0@PHISH0.EXAMPLE @1",
                         "bad0@Phish0.Example = bad0@PHISH0.example @1",
                     }));
    EXPECT_EQ(twins.count, 5u);
    EXPECT_EQ(twins.named[0].listed.description, "Ручной");
    // The lookup changes nothing.
    EXPECT_EQ(tarn::json::write(rule.root()), tree_text::canonical(text));

    // The last argument limits only the named pairs. The count still covers all five, so a report
    // can tell how many it did not name.
    const auto bounded = tarn::rule::findTwins(rule.root(), index, chosen, 2);
    EXPECT_EQ(bounded.named.size(), 2u);
    EXPECT_EQ(bounded.count, 5u);
    // With nothing chosen there are no twins, even though the index holds the whole feed.
    EXPECT_EQ(tarn::rule::findTwins(rule.root(), index, {}, 100).count, 0u);
}

// Random rules and feeds of a few values, each in several forms, against the pairs a plain
// comparison of every entry with every chosen address finds.
TEST(RuleAddressTwins, MatchTheComparisonOfEveryPair) {
    const std::vector<std::pair<AddressKind, std::vector<std::string>>> values = {
        {AddressKind::Email, {"a@x.example", "a@X.example", "a@x.EXAMPLE"}},
        {AddressKind::Email, {"A@x.example", "A@X.EXAMPLE"}},
        {AddressKind::Ip, {"192.0.2.1", "192.0.2.1/32"}},
        {AddressKind::Ip, {"2001:db8::1", "2001:DB8::1", "2001:db8:0:0::1/128", "2001:0db8::1"}},
        {AddressKind::Ip, {"2001:db8::/32", "2001:DB8::/32"}},
        {AddressKind::Ip, {"10.0.0.0/8"}},
    };
    // The fixed seed, together with a plain remainder instead of a library distribution, repeats
    // the same rounds on every run and platform.
    std::mt19937 random(21);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 300; ++round) {
        std::vector<Address> feed;
        std::set<std::string> inFeed;
        for (int n = 0; n < 6; ++n) {
            const auto& [kind, forms] = values[pick(values.size())];
            const auto& text = forms[pick(forms.size())];
            // A repeated text is skipped, so each text has one position and the feed holds one to
            // six addresses. Two forms of one value can both be in it.
            if (inFeed.insert(text).second) feed.push_back({kind, text});
        }
        std::string rule = R"({"belongingCriteria":{"sender":[)";
        // Notes every entry as it is written into the JSON text, so the expected pairs do not
        // depend on how the rule is read back.
        std::vector<std::tuple<AddressKind, std::string, size_t>> entries;
        for (size_t group = 0; group < 4; ++group) {
            std::string lists[2];  // "m", "i"
            for (int n = 0; n < 3; ++n) {
                const auto& [kind, forms] = values[pick(values.size())];
                const auto& text = forms[pick(forms.size())];
                entries.emplace_back(kind, text, group);
                auto& list = lists[kind == AddressKind::Email ? 0 : 1];
                // The comma goes before every item but the first, so two items become "a","b" and
                // an unused list stays empty.
                list += (list.empty() ? "\"" : ",\"") + text + "\"";
            }
            rule += std::string(group ? "," : "") + R"({"m":[)" + lists[0] + R"(],"i":[)" +
                    lists[1] + "]}";
        }
        rule += "]}}";
        const auto document = parsed(rule);
        std::vector<size_t> chosen;
        // Leaves out about a third of the feed. Positions come out ascending.
        for (size_t n = 0; n < feed.size(); ++n)
            if (pick(3) != 0) chosen.push_back(n);
        // A multiset, because a text drawn twice into one group must give its pairs twice. It also
        // drops the order, which the test above pins down.
        std::multiset<std::string> expected;
        for (const auto& [kind, text, group] : entries)
            for (const size_t n : chosen)
                if (feed[n].kind == kind &&
                    tarn::rule::sameValueOtherForm(kind, feed[n].text, text))
                    expected.insert(feed[n].text + " = " + text + " @" + std::to_string(group));
        const tarn::rule::FeedIndex index(feed);
        // At most 12 entries meet 6 feed addresses, 72 pairs, so the limit of 1000 is never
        // reached and named must be complete.
        const auto twins = tarn::rule::findTwins(document.root(), index, chosen, 1000);
        std::multiset<std::string> found;
        for (const auto& twin : twins.named)
            found.insert(feed[twin.feedPosition].text + " = " + twin.listed.value + " @" +
                         std::to_string(twin.listed.element));
        // Stops at the first round that differs and prints its rule, which is enough to replay it
        // by hand.
        ASSERT_EQ(found, expected) << rule;
        ASSERT_EQ(twins.count, expected.size()) << rule;
    }
}

// The typed recipient makes this a legacy rule, where the kind of an entry comes from its "type":
// EMailMask is an email and CIDR an IP. The second entry is an email text typed CIDR and yields no
// pair, so the two twins come from the first and third entries.
TEST(RuleAddressTwins, LegacyEntriesByType) {
    const auto rule = parsed(R"({"belongingCriteria":{"recipient":[{"type":"EMailMask"}],
        "sender":[{"type":"EMailMask","value":"a@X.example"},{"type":"CIDR","value":"a@x.example"},
        {"type":"CIDR","value":"10.0.0.1/32"}]}})");
    const std::vector<Address> feed = {{AddressKind::Email, "a@x.example"},
                                       {AddressKind::Ip, "10.0.0.1"}};
    const tarn::rule::FeedIndex index(feed);
    const std::vector<size_t> both = {0, 1};
    const auto twins = tarn::rule::findTwins(rule.root(), index, both, 10);
    ASSERT_EQ(twins.named.size(), 2u);
    EXPECT_EQ(twins.named[0].listed.element, 0u);
    EXPECT_EQ(twins.named[1].listed.value, "10.0.0.1/32");
    EXPECT_EQ(twins.named[1].feedPosition, 1u);
}

}  // namespace
