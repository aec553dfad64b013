// SPDX-License-Identifier: Apache-2.0
// The sync of random v3 rules held to a model: the adds that `apply --action add --desc D` makes
// (the single-address edits, one per feed address), then removals inside the managed groups alone;
// and a sync of its own result changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "random_rule.h"
#include "rule/document.h"
#include "rule/feed_index.h"
#include "rule/sync_edit.h"
#include "single_edit.h"
#include "tree_text.h"

namespace {

using nlohmann::json;
using random_rule::Generator;
using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tree_text::fromModel;
using tree_text::toModel;

const std::vector<std::string> kFresh = {"new@x", "9.9.9.9"};

// A feed as the feed reader gives it: each address once.
std::vector<Address> randomFeed(Generator& g) {
    std::vector<Address> feed;
    std::set<std::pair<int, std::string>> seen;
    for (int n = g.below(8); n > 0; --n) {
        const auto& pool = g.chance(80) ? random_rule::kAddresses : kFresh;
        const Address address{g.chance(50) ? AddressKind::Email : AddressKind::Ip, g.pick(pool)};
        if (seen.insert({static_cast<int>(address.kind), address.text}).second)
            feed.push_back(address);
    }
    return feed;
}

// The removals of the model: in each managed group, the strings the feed does not hold go, and a
// group that loses its last item under "m" and "i" goes with them.
json removeUnfed(json rule, const std::string& desc, const std::vector<Address>& feed) {
    auto* criteria = rule.is_object() && rule.contains("belongingCriteria")
                         ? &rule["belongingCriteria"]
                         : nullptr;
    if (criteria == nullptr || !criteria->is_object() || !criteria->contains("sender") ||
        !(*criteria)["sender"].is_array())
        return rule;
    json kept = json::array();
    for (auto element : (*criteria)["sender"]) {
        const bool managed = element.is_object() && element.contains("d") &&
                             element["d"].is_string() && element["d"] == desc;
        if (!managed) {
            kept.push_back(element);
            continue;
        }
        bool took = false, left = false;
        for (const auto& [key, kind] :
             {std::pair{"m", AddressKind::Email}, {"i", AddressKind::Ip}}) {
            if (!element.contains(key) || !element[key].is_array()) continue;
            json items = json::array();
            for (const auto& item : element[key]) {
                const bool fed =
                    item.is_string() && std::ranges::any_of(feed, [&](const Address& a) {
                        return a.kind == kind && a.text == item.get<std::string>();
                    });
                if (item.is_string() && !fed) {
                    took = true;
                    continue;
                }
                items.push_back(item);
            }
            left = left || !items.empty();
            element[key] = items;
        }
        if (!took || left) kept.push_back(element);
    }
    (*criteria)["sender"] = kept;
    return rule;
}

json modelSync(const json& original, const std::string& desc, const std::vector<Address>& feed) {
    auto rule = fromModel(original);
    std::ostringstream warnings;
    for (const auto& address : feed) {
        const auto added = tarn::rule::modifyRuleV3(rule.root(), rule.arena(), address.kind,
                                                    address.text, EditAction::Add, desc, true);
        EXPECT_TRUE(added);
    }
    return removeUnfed(toModel(rule.root()), desc, feed);
}

TEST(RuleSyncProperty, EqualsTheModelAndIsItsOwnFixedPoint) {
    Generator g(20270102);
    size_t removedSome = 0, addedSome = 0;
    for (int doc = 0; doc < 4000; ++doc) {
        json original = g.rule();
        if (tarn::rule::detectRuleVersion(fromModel(original).root()) != tarn::rule::RuleLayout::V3)
            continue;
        const auto feed = randomFeed(g);
        const std::string desc = g.chance(50) ? "g1" : "g2";
        const tarn::rule::FeedIndex index(feed);
        auto rule = fromModel(original);
        const auto synced = tarn::rule::syncSenders(rule.root(), rule.arena(), desc, index);
        if (!original.is_object()) {
            EXPECT_FALSE(synced);
            continue;
        }
        ASSERT_TRUE(synced) << original.dump();
        const auto model = modelSync(original, desc, feed);
        ASSERT_EQ(toModel(rule.root()), model) << original.dump() << " desc " << desc;
        removedSome += synced->removal.addresses.empty() ? 0 : 1;
        addedSome += synced->changesRule() && synced->removal.addresses.empty() ? 1 : 0;

        const std::string once = tarn::json::write(rule.root());
        const auto again = tarn::rule::syncSenders(rule.root(), rule.arena(), desc, index);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->changesRule()) << original.dump();
        EXPECT_EQ(tarn::json::write(rule.root()), once);
    }
    // The random rules exercised both halves of a sync.
    EXPECT_GT(removedSome, 150u);
    EXPECT_GT(addedSome, 100u);
}

}  // namespace
