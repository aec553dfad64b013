// SPDX-License-Identifier: Apache-2.0
// The feed's index and the table under it: every address is found at its first position however
// the hashes collide, an address is looked for by its text wherever that text lies, and a part
// of the feed hides the rest of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/position_table.h"
#include "common/text_hash.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"

namespace {

using tarn::PositionTable;
using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::FeedIndex;
using tarn::rule::FeedLookup;

Address email(std::string text) { return {AddressKind::Email, std::move(text)}; }
Address ip(std::string text) { return {AddressKind::Ip, std::move(text)}; }

// Keys are numbers at positions of a list; the hashes are the test's own, so that they collide
// where it wants: all alike, or alike in the 32 bits that the table compares first. Half of the
// smallest table (4,096 slots) of keys of one hash is a cluster that wraps round the end of the
// table unless it starts in the first half: of sixteen such tables, some do.
TEST(PositionTable, KeysOfOneHashAreToldApartByTheirTest) {
    struct Case {
        std::string name;
        size_t count;
        std::function<uint64_t(size_t)> hashOf;
    };
    std::vector<Case> cases = {
        {"AllOneHash", 1000, [](size_t) { return uint64_t{42}; }},
        {"OneTagManyHashes", 2000, [](size_t n) { return uint64_t{n} << 32 | 7; }},
    };
    for (int table = 0; table < 16; ++table) {
        const uint64_t hash = tarn::hashText("cluster " + std::to_string(table));
        cases.push_back(
            {"HalfATableOfOneHash" + std::to_string(table), 2048, [hash](size_t) { return hash; }});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> keys;
        for (size_t n = 0; n < c.count; ++n) keys.push_back(static_cast<int>(n * 7 + 1));
        const auto isKey = [&](int key) {
            return [&keys, key](size_t p) { return keys[p] == key; };
        };
        PositionTable table(c.count);
        for (size_t n = 0; n < c.count; ++n)
            ASSERT_FALSE(table.findOrFile(c.hashOf(n), n, isKey(keys[n]))) << n;
        for (size_t n = 0; n < c.count; ++n) {
            ASSERT_EQ(table.find(c.hashOf(n), isKey(keys[n])), n);
            // Filing a key again finds the first position and files nothing.
            ASSERT_EQ(table.findOrFile(c.hashOf(n), c.count, isKey(keys[n])), n);
            ASSERT_EQ(table.find(c.hashOf(n), isKey(keys[n] + 1)), PositionTable::kNone);
        }
    }
}

// The query's text lies elsewhere than the feed's copy, between other bytes, so that a hash that
// read a byte beyond the text would miss it.
size_t findElsewhere(const FeedIndex& index, AddressKind kind, const std::string& text) {
    const std::string around = "\xff\x01" + text + "\xfe\x02\x03\x04\x05\x06\x07\x08";
    return index.find(kind, std::string_view(around).substr(2, text.size()));
}

std::vector<Address> textsOfEveryLength() {
    std::vector<Address> feed;
    for (size_t size = 0; size <= 40; ++size) {
        const std::string text(size, 'a');
        feed.push_back(email(text));
        for (size_t n = 0; n < size; ++n) {
            auto other = text;
            other[n] = 'b';
            feed.push_back(ip(other));
        }
    }
    return feed;
}

std::vector<Address> manyWithRepeats() {
    std::vector<Address> feed;
    for (int n = 0; n < 20000; ++n) {
        const int number = n % 3 == 0 ? n / 3 : n;
        feed.push_back(n % 2 ? ip("10.0." + std::to_string(number))
                             : email(std::to_string(number)));
    }
    return feed;
}

TEST(RuleFeedIndex, FindsEachAddressWhereItFirstOccurs) {
    struct Case {
        const char* name;
        std::vector<Address> feed;
    } cases[] = {
        {"Empty", {}},
        {"BothKindsOfOneText", {email("p@q"), ip("p@q"), email("p@q"), ip("p@q")}},
        {"Repeats", {email("a@x"), email("b@x"), email("a@x"), email("a@x"), ip("b@x")}},
        {"TextsOfEveryLengthAlike", textsOfEveryLength()},
        {"ManyWithRepeats", manyWithRepeats()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FeedIndex index(c.feed);
        std::map<std::pair<AddressKind, std::string>, size_t> first;
        std::map<AddressKind, size_t> firstOfKind;
        for (size_t n = 0; n < c.feed.size(); ++n) {
            first.try_emplace({c.feed[n].kind, c.feed[n].text}, n);
            firstOfKind.try_emplace(c.feed[n].kind, n);
        }
        for (size_t n = 0; n < c.feed.size(); ++n) {
            const auto& [kind, text] = c.feed[n];
            const size_t expected = first.at({kind, text});
            ASSERT_EQ(index.firstPosition(n), expected) << n;
            ASSERT_EQ(findElsewhere(index, kind, text), expected) << n;
            ASSERT_EQ(findElsewhere(index, kind, text + "z"), FeedIndex::kNone) << n;
            const auto other = first.find({tarn::rule::otherKind(kind), text});
            ASSERT_EQ(findElsewhere(index, tarn::rule::otherKind(kind), text),
                      other == first.end() ? FeedIndex::kNone : other->second)
                << n;
        }
        for (const auto kind : {AddressKind::Email, AddressKind::Ip}) {
            const auto found = firstOfKind.find(kind);
            EXPECT_EQ(index.firstOf(kind), found == firstOfKind.end()
                                               ? std::nullopt
                                               : std::optional<size_t>(found->second));
        }
    }
}

TEST(RuleFeedLookup, APartOfTheFeedHidesTheRest) {
    const std::vector<Address> feed = {email("a@x"), ip("1.1.1.1"), email("c@x"), ip("p@q"),
                                       email("p@q")};
    const FeedIndex index(feed);
    const std::vector<size_t> positions = {1, 2, 4};
    const FeedLookup part(index, positions);
    EXPECT_FALSE(part.empty());
    const bool included[] = {false, true, true, false, true};
    for (size_t n = 0; n < feed.size(); ++n) {
        EXPECT_EQ(part.includes(n), included[n]) << n;
        EXPECT_EQ(part.find(feed[n].kind, feed[n].text), included[n] ? n : FeedLookup::kNone) << n;
    }
    EXPECT_EQ(part.firstOf(AddressKind::Email), 2u);
    EXPECT_EQ(part.firstOf(AddressKind::Ip), 1u);

    const FeedLookup none(index, std::vector<size_t>{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.find(AddressKind::Email, "a@x"), FeedLookup::kNone);
    EXPECT_FALSE(none.firstOf(AddressKind::Ip));

    const FeedLookup whole(index);
    EXPECT_EQ(whole.find(AddressKind::Email, "a@x"), 0u);
    EXPECT_EQ(whole.firstOf(AddressKind::Email), 0u);
    EXPECT_EQ(whole.firstOf(AddressKind::Ip), 1u);
}

}  // namespace
