// SPDX-License-Identifier: Apache-2.0
// The edits of blocks with an end on random v3 rules whose groups carry ends, held to what they
// promise: an add leaves every feed address listed by a group that lasts until the end and cuts no
// address's block short; a sync leaves the description's groups holding the feed alone, in the
// group of the end; neither touches another description's groups, and each is its own fixed point.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "random_rule.h"
#include "rule/dated_edits.h"
#include "rule/document.h"
#include "rule/end_marker.h"
#include "rule/feed_index.h"
#include "tree_text.h"

namespace {

using nlohmann::json;
using random_rule::Generator;
using std::chrono::sys_days;
using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EndMarker;
using tarn::rule::readEndMarker;
using tree_text::fromModel;
using tree_text::toModel;

// The end that both tests pass to the edits. Changing it means changing kTarget too, and the dates
// in the pool below, which lie on both sides of it.
constexpr std::chrono::year_month_day kEnd{std::chrono::year(2027), std::chrono::month(1),
                                           std::chrono::day(5)};
// The description of the group that "g1" with the end kEnd belongs in; the tests compare it as
// exact text.
const std::string kTarget = "g1 [до 2027-01-05]";
// For "g1" the pool has no end, an earlier one, the same one and a later one, then a word in place
// of the date and a marker followed by more text. The "g2" entries are there to show that another
// description stays as it was.
const std::vector<std::string> kDatedDescriptions = {"g1",
                                                     "g1 [до 2027-01-03]",
                                                     kTarget,
                                                     "g1 [до 2027-01-07]",
                                                     "g1 [до завтра]",
                                                     "g2",
                                                     "g2 [до 2027-01-03]",
                                                     "g2 [до 2027-01-09]",
                                                     "g1 [до 2027-01-03] x"};

// A random v3 rule whose groups' descriptions carry ends, or nothing for one that is no object
// with a sender list.
std::optional<json> datedRule(Generator& g) {
    json rule = g.rule();
    // The order matters, since each lookup relies on the check before it. Callers then reach the
    // sender array through sendersOf, which checks nothing.
    if (tarn::rule::detectRuleVersion(fromModel(rule).root()) != tarn::rule::RuleLayout::V3 ||
        !rule.is_object() || !rule.contains("belongingCriteria") ||
        !rule["belongingCriteria"].is_object() || !rule["belongingCriteria"].contains("sender") ||
        !rule["belongingCriteria"]["sender"].is_array())
        return std::nullopt;
    // Only descriptions that are already strings are replaced, so malformed elements from the
    // generator stay in the rule.
    for (auto& element : rule["belongingCriteria"]["sender"])
        if (element.is_object() && element.contains("d") && element["d"].is_string() &&
            g.chance(70))
            element["d"] = g.pick(kDatedDescriptions);
    return rule;
}

std::vector<Address> randomFeed(Generator& g) {
    std::vector<Address> feed;
    // Kind and text together make an address, so the same text may appear once as an email and
    // once as an IP. Repeats are dropped, which can leave the feed shorter than the number drawn.
    std::set<std::pair<int, std::string>> seen;
    for (int n = g.below(7); n > 0; --n) {
        const Address address{g.chance(50) ? AddressKind::Email : AddressKind::Ip,
                              g.chance(85) ? g.pick(random_rule::kAddresses) : "new@x"};
        if (seen.insert({static_cast<int>(address.kind), address.text}).second)
            feed.push_back(address);
    }
    return feed;
}

const char* keyOf(AddressKind kind) { return kind == AddressKind::Email ? "m" : "i"; }

// A missing or non-string description reads as empty text, which keeps such a group out of the
// "g1" ones.
std::string descOf(const json& element) {
    return element.is_object() && element.contains("d") && element["d"].is_string()
               ? element["d"].get<std::string>()
               : std::string();
}

// Compares whole JSON values, so a number or any other non-string item never matches. The contains
// check has to come first, because operator[] on a const object requires the key to exist.
bool lists(const json& element, const Address& address) {
    if (!element.is_object() || !element.contains(keyOf(address.kind))) return false;
    const auto& items = element[keyOf(address.kind)];
    return items.is_array() && std::ranges::find(items, json(address.text)) != items.end();
}

// The last day of the longest block that lists the address, in days; a group without a readable
// end counts as forever, and an address listed nowhere has none.
std::optional<int> endOf(const json& senders, const Address& address) {
    std::optional<int> end;
    for (const auto& element : senders) {
        if (!lists(element, address)) continue;
        const auto marker = readEndMarker(descOf(element));
        // 2027-01-05 is day 20823 since 1970, so 1 << 30 lies beyond every end used here and still
        // fits an int.
        const int day = marker.kind == EndMarker::Kind::Dated
                            ? sys_days(marker.until).time_since_epoch().count()
                            : 1 << 30;
        // The first group found sets the value and later ones can only raise it: groups until
        // 01-03 and 01-07 give 01-07.
        end = std::max(end.value_or(day), day);
    }
    return end;
}

// The groups a sync of "g1" may touch: the one without an end and those with any readable end,
// whether before or after kEnd.
bool ofG1(const json& element) {
    const auto d = descOf(element);
    const auto marker = readEndMarker(d);
    return d == "g1" || (marker.kind == EndMarker::Kind::Dated && marker.text == "g1");
}

// Strictly before kEnd, so of the pool's "g1" dates only 2027-01-03 qualifies; a group without an
// end is never shorter.
bool shorterOfG1(const json& element) {
    const auto marker = readEndMarker(descOf(element));
    return ofG1(element) && marker.kind == EndMarker::Kind::Dated &&
           sys_days(marker.until) < sys_days(kEnd);
}

// Copies the chosen elements in their order, so comparing two results also catches a changed
// member or a reordering among them.
template <class Picks>
std::vector<json> elements(const json& senders, Picks picks) {
    std::vector<json> kept;
    for (const auto& element : senders)
        if (picks(element)) kept.push_back(element);
    return kept;
}

// Returns a reference into the rule, so the rule must be a named object that outlives it. The path
// must exist, as it does for whatever datedRule returns.
const json& sendersOf(const json& rule) { return rule["belongingCriteria"]["sender"]; }

TEST(RuleDatedProperty, AnAddWithAnEndExtendsAndNeverShortens) {
    Generator g(20270105);
    size_t extended = 0;
    for (int doc = 0; doc < 20000; ++doc) {
        const auto original = datedRule(g);
        if (!original) continue;
        const auto feed = randomFeed(g);
        const tarn::rule::FeedIndex index(feed);
        auto rule = fromModel(*original);
        const auto added = tarn::rule::addUntil(rule.root(), rule.arena(), "g1", kEnd,
                                                tarn::rule::FeedLookup(index));
        ASSERT_TRUE(added) << original->dump();
        const json after = toModel(rule.root());
        const auto& was = sendersOf(*original);
        const auto& now = sendersOf(after);
        const int end = sys_days(kEnd).time_since_epoch().count();
        // An address listed nowhere becomes day 0 and fails. A longer or endless group satisfies
        // this as well, whatever its description.
        for (const auto& address : feed)
            EXPECT_GE(endOf(now, address).value_or(0), end) << original->dump() << address.text;
        // Covers all addresses of the original rule, also those outside the feed, which must not
        // get lost when their neighbours move to another group.
        for (const auto& element : was)
            for (const auto* key : {"m", "i"}) {
                if (!element.is_object() || !element.contains(key) || !element[key].is_array())
                    continue;
                for (const auto& item : element[key]) {
                    if (!item.is_string()) continue;
                    const Address address{*key == 'm' ? AddressKind::Email : AddressKind::Ip,
                                          item.get<std::string>()};
                    // An empty optional orders below any value, so an address that vanished fails
                    // here just like one whose block was cut short.
                    EXPECT_GE(endOf(now, address), endOf(was, address))
                        << original->dump() << address.text;
                }
            }
        // Only the description's shorter groups and its group of the end change.
        const auto untouched = [](const json& e) {
            return !shorterOfG1(e) && descOf(e) != kTarget;
        };
        // Also fails if the add creates a group under any description other than that of the end.
        EXPECT_EQ(elements(now, untouched), elements(was, untouched)) << original->dump();
        // Counts documents in which at least one address was extended, not the addresses.
        extended += std::ranges::count(added->extended, true) > 0 ? 1 : 0;

        const std::string once = tarn::json::write(rule.root());
        const auto again = tarn::rule::addUntil(rule.root(), rule.arena(), "g1", kEnd,
                                                tarn::rule::FeedLookup(index));
        ASSERT_TRUE(again);
        EXPECT_EQ(tarn::json::write(rule.root()), once) << original->dump();
    }
    // Without this, a generator that rarely produced shorter blocks would let the test pass with
    // the extension hardly tried.
    EXPECT_GT(extended, 50u);
}

TEST(RuleDatedProperty, ASyncWithAnEndLeavesTheFeedAloneInTheGroupOfTheEnd) {
    Generator g(20270106);
    size_t moved = 0;
    for (int doc = 0; doc < 20000; ++doc) {
        const auto original = datedRule(g);
        if (!original) continue;
        const auto feed = randomFeed(g);
        const tarn::rule::FeedIndex index(feed);
        auto rule = fromModel(*original);
        // Takes the whole feed's index, because an address missing from it is to disappear from
        // the description's groups.
        const auto synced = tarn::rule::syncUntil(rule.root(), rule.arena(), "g1", kEnd, index);
        ASSERT_TRUE(synced) << original->dump();
        const json after = toModel(rule.root());
        const auto& now = sendersOf(after);
        const auto outside = [](const json& e) { return !ofG1(e); };
        EXPECT_EQ(elements(now, outside), elements(sendersOf(*original), outside))
            << original->dump();
        const int end = sys_days(kEnd).time_since_epoch().count();
        for (const auto& element : now) {
            // A "g1" group with another end, or with none, may remain after the sync as long as
            // its lists hold no strings.
            if (!ofG1(element)) continue;
            for (const auto kind : {AddressKind::Email, AddressKind::Ip}) {
                const char* key = keyOf(kind);
                if (!element.contains(key) || !element[key].is_array()) continue;
                for (const auto& item : element[key]) {
                    if (!item.is_string()) continue;
                    // What the scope still lists is the feed's, and in the group of the end.
                    EXPECT_EQ(descOf(element), kTarget) << original->dump();
                    // Looked up by kind as well, so a text under "m" must be in the feed as an
                    // email; the same text as an IP is not enough.
                    EXPECT_NE(index.find(kind, item.get<std::string>()),
                              tarn::rule::FeedIndex::kNone)
                        << original->dump();
                }
            }
        }
        // The loop above would also pass if the sync had dropped feed addresses, so their presence
        // is checked separately. endOf looks at all groups, so a long enough block under another
        // description counts too.
        for (const auto& address : feed)
            EXPECT_GE(endOf(now, address).value_or(0), end) << original->dump() << address.text;
        moved += std::ranges::count(synced->moved, true) > 0 ? 1 : 0;

        const std::string once = tarn::json::write(rule.root());
        const auto again = tarn::rule::syncUntil(rule.root(), rule.arena(), "g1", kEnd, index);
        ASSERT_TRUE(again);
        // The second run must report nothing as well as write nothing: equal text alone would not
        // show a result that claims changes it did not make.
        EXPECT_FALSE(again->sync.changesRule()) << original->dump();
        EXPECT_EQ(std::ranges::count(again->moved, true), 0) << original->dump();
        EXPECT_EQ(tarn::json::write(rule.root()), once) << original->dump();
    }
    // Ensures that enough documents had an address to move, so that the checks above met more than
    // rules already in order.
    EXPECT_GT(moved, 200u);
}

}  // namespace
