// SPDX-License-Identifier: Apache-2.0
// A batch edit against the single-address edits it stands for: random rules of both layouts
// (malformed members included) and random feeds (both actions, with and without a description,
// addresses repeated in the feed and already in the rule). The batch must leave the same rule
// as the single edits made one after another, and each address's outcome must say what its
// single edit did.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "random_rule.h"
#include "rule/batch_edit.h"
#include "rule/document.h"
#include "rule/feed_index.h"
#include "rule/feed_lookup.h"
#include "rule/legacy_entries.h"
#include "rule/listed.h"
#include "single_edit.h"
#include "tree_text.h"

namespace {

using nlohmann::json;
using random_rule::Generator;
using tarn::rule::Address;
using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::rule::EditOutcome;
using tarn::rule::RuleLayout;
using tree_text::fromModel;
using tree_text::toModel;

// Besides the rule generator's pool, addresses that no rule holds, so that adds create groups.
const std::vector<std::string> kFreshAddresses = {"new@x", "9.9.9.9", "10.0.0.0/8"};

std::vector<Address> randomFeed(Generator& g) {
    std::vector<Address> feed;
    for (int n = g.below(9); n > 0; --n) {
        if (!feed.empty() && g.chance(10)) {
            feed.push_back(g.pick(feed));
            continue;
        }
        const auto& pool = g.chance(80) ? random_rule::kAddresses : kFreshAddresses;
        feed.push_back({g.chance(50) ? AddressKind::Email : AddressKind::Ip, g.pick(pool)});
    }
    return feed;
}

const json* storedSenders(const json& rule) {
    if (!rule.is_object() || !rule.contains("belongingCriteria")) return nullptr;
    const json& criteria = rule.at("belongingCriteria");
    if (!criteria.is_object() || !criteria.contains("sender")) return nullptr;
    const json& senders = criteria.at("sender");
    return senders.is_array() ? &senders : nullptr;
}

size_t senderCount(const json& rule) {
    const json* senders = storedSenders(rule);
    return senders != nullptr ? senders->size() : 0;
}

// How often the rule holds the address where the edits look for it: strings in the group lists
// of its kind (v3), entries of its type (legacy).
size_t occurrences(const json& rule, bool legacy, const Address& a) {
    const json* stored = storedSenders(rule);
    if (stored == nullptr) return 0;
    const json& senders = *stored;
    const bool email = a.kind == AddressKind::Email;
    size_t count = 0;
    for (const auto& element : senders) {
        if (!element.is_object()) continue;
        if (legacy) {
            const json type = element.value("type", json());
            const json value = element.value("value", json());
            const std::string typeText = type.is_string() ? type.get<std::string>() : "";
            const std::string valueText = value.is_string() ? value.get<std::string>() : "";
            count += typeText == (email ? "EMailMask" : "CIDR") && valueText == a.text;
            continue;
        }
        const json list = element.value(email ? "m" : "i", json());
        if (!list.is_array()) continue;
        for (const auto& item : list)
            count += item.is_string() && item.get<std::string>() == a.text;
    }
    return count;
}

struct Sequence {
    std::string rule;                  // as written after the edits
    std::vector<bool> changedTree;     // by each single edit, while none failed
    std::vector<bool> changedAddress;  // the address added, or at least one occurrence deleted
    std::string error;                 // of the first single edit that failed
};

// The single edits one after another on one document, as repeated runs of the tool would make
// them on one rule.
Sequence singleEdits(const json& original, EditAction action, const std::string& desc,
                     bool descFlag, const std::vector<Address>& feed) {
    Sequence s;
    auto document = fromModel(original);
    auto& rule = document.root();
    for (const auto& a : feed) {
        const bool legacy = tarn::rule::detectRuleVersion(rule) == RuleLayout::Legacy;
        const std::string before = tarn::json::write(rule);
        const size_t countBefore = occurrences(toModel(rule), legacy, a);
        std::ostringstream warnings;
        const auto status =
            legacy ? tarn::rule::modifyRuleLegacy(rule, document.arena(), a.kind, a.text, action,
                                                  desc, descFlag, warnings)
                   : tarn::rule::modifyRuleV3(rule, document.arena(), a.kind, a.text, action, desc,
                                              descFlag);
        if (!status) {
            s.error = status.error().message;
            break;
        }
        s.changedTree.push_back(tarn::json::write(rule) != before);
        s.changedAddress.push_back(occurrences(toModel(rule), legacy, a) != countBefore);
    }
    s.rule = tarn::json::write(rule);
    return s;
}

std::string describe(const json& rule, EditAction action, const std::string& desc, bool descFlag,
                     const std::vector<Address>& feed) {
    std::string text = rule.dump() + "\n  " + tarn::rule::actionText(action) + " desc=" + desc +
                       (descFlag ? " (flag):" : ":");
    for (const auto& a : feed) text += (a.kind == AddressKind::Email ? " email:" : " ip:") + a.text;
    return text;
}

TEST(RuleBatchProperty, LeavesTheRuleAsTheSingleEditsInFeedOrder) {
    Generator g(20250301);
    size_t legacyRuns = 0, deletesWithSideChanges = 0, groupsCreated = 0;
    for (int doc = 0; doc < 6000; ++doc) {
        const json original = g.chance(3) ? g.oddValue() : g.rule();
        const auto feed = randomFeed(g);
        const EditAction action = g.chance(50) ? EditAction::Add : EditAction::Delete;
        const std::string desc = g.pick(random_rule::kDescriptions);
        const bool descFlag = g.chance(90) ? !desc.empty() : g.chance(50);
        const auto context = describe(original, action, desc, descFlag, feed);

        const auto expected = singleEdits(original, action, desc, descFlag, feed);
        auto document = fromModel(original);
        const std::string originalText = tarn::json::write(document.root());
        const bool legacy = tarn::rule::detectRuleVersion(document.root()) == RuleLayout::Legacy;
        std::ostringstream warnings;
        const auto batch = tarn::rule::editSenders(document.root(), document.arena(), action, desc,
                                                   descFlag, feed, warnings);
        const std::string ruleText = tarn::json::write(document.root());

        const bool warned = legacy && descFlag && !feed.empty();
        ASSERT_EQ(warnings.str(),
                  warned ? std::string(tarn::rule::kLegacyDescriptionWarning) + "\n" : "")
            << context;
        if (!expected.error.empty()) {
            ASSERT_FALSE(batch) << context;
            ASSERT_EQ(batch.error().message, expected.error) << context;
            ASSERT_EQ(ruleText, originalText) << context;
            continue;
        }
        ASSERT_TRUE(batch) << context << "\n  " << batch.error().message;
        ASSERT_EQ(ruleText, expected.rule) << context;
        ASSERT_EQ(batch->layout, legacy ? RuleLayout::Legacy : RuleLayout::V3);
        ASSERT_EQ(batch->ruleChanged, ruleText != originalText) << context;
        ASSERT_EQ(batch->outcomes.size(), feed.size()) << context;
        for (size_t n = 0; n < feed.size(); ++n) {
            const auto outcome = batch->outcomes[n];
            if (action == EditAction::Add) {
                ASSERT_EQ(outcome, expected.changedTree[n] ? EditOutcome::Added
                                                           : EditOutcome::AlreadyPresent)
                    << context << "\n  address " << n;
            } else {
                ASSERT_EQ(outcome,
                          expected.changedAddress[n] ? EditOutcome::Deleted : EditOutcome::NotFound)
                    << context << "\n  address " << n;
                // A delete that finds nothing may still change the rule, and then says so.
                if (expected.changedTree[n] && !expected.changedAddress[n]) {
                    ASSERT_TRUE(batch->ruleChanged) << context;
                    ++deletesWithSideChanges;
                }
            }
        }
        legacyRuns += legacy;
        groupsCreated += !legacy && senderCount(toModel(document.root())) > senderCount(original);
    }
    // The generator must reach both layouts and the quirks, or the checks above say little.
    EXPECT_GT(legacyRuns, 1500u);
    EXPECT_GT(deletesWithSideChanges, 300u);
    EXPECT_GT(groupsCreated, 200u);
}

// A part of the feed, through the whole feed's index, edits as a feed of the part's addresses
// alone does: the apply run's look after a save edits the changed addresses that way. The part
// is any choice of the feed's first occurrences, as the changed addresses are.
TEST(RuleBatchProperty, APartOfTheFeedEditsAsAFeedOfItsAddressesAlone) {
    Generator g(20250303);
    for (int doc = 0; doc < 6000; ++doc) {
        const json original = g.chance(3) ? g.oddValue() : g.rule();
        const auto feed = randomFeed(g);
        const EditAction action = g.chance(50) ? EditAction::Add : EditAction::Delete;
        const std::string desc = g.pick(random_rule::kDescriptions);
        const bool descFlag = g.chance(90) ? !desc.empty() : g.chance(50);
        const tarn::rule::FeedIndex index(feed);
        std::vector<size_t> positions;
        std::vector<Address> alone;
        for (size_t n = 0; n < feed.size(); ++n) {
            if (index.firstPosition(n) != n || g.chance(40)) continue;
            positions.push_back(n);
            alone.push_back(feed[n]);
        }
        const auto context = describe(original, action, desc, descFlag, alone);

        auto expectedDocument = fromModel(original);
        std::ostringstream expectedWarnings;
        const auto expected =
            tarn::rule::editSenders(expectedDocument.root(), expectedDocument.arena(), action, desc,
                                    descFlag, alone, expectedWarnings);
        auto document = fromModel(original);
        std::ostringstream warnings;
        const auto batch =
            tarn::rule::editSenders(document.root(), document.arena(), action, desc, descFlag,
                                    tarn::rule::FeedLookup(index, positions), warnings);
        ASSERT_EQ(warnings.str(), expectedWarnings.str()) << context;
        ASSERT_EQ(tarn::json::write(document.root()), tarn::json::write(expectedDocument.root()))
            << context;
        ASSERT_EQ(batch.has_value(), expected.has_value()) << context;
        if (!batch) {
            ASSERT_EQ(batch.error().message, expected.error().message) << context;
            continue;
        }
        ASSERT_EQ(batch->ruleChanged, expected->ruleChanged) << context;
        ASSERT_EQ(batch->layout, expected->layout) << context;
        ASSERT_EQ(batch->outcomes.size(), feed.size()) << context;
        const auto unchanged =
            action == EditAction::Add ? EditOutcome::AlreadyPresent : EditOutcome::NotFound;
        for (size_t n = 0, k = 0; n < feed.size(); ++n) {
            const bool inPart = k < positions.size() && positions[k] == n;
            ASSERT_EQ(batch->outcomes[n], inPart ? expected->outcomes[k] : unchanged)
                << context << "\n  address " << n;
            k += inPart;
        }
    }
}

// "Listed" is what the add's duplicate scan finds: an add of a listed address leaves the rule as
// it was, and an add of any other address changes it.
TEST(RuleBatchProperty, ListedExactlyWhenAnAddChangesNothing) {
    Generator g(20250302);
    size_t listed = 0;
    for (int doc = 0; doc < 6000; ++doc) {
        const json model = g.rule();
        const Address a{g.chance(50) ? AddressKind::Email : AddressKind::Ip,
                        g.pick(random_rule::kAddresses)};
        const auto original = fromModel(model);
        auto edited = fromModel(model);
        auto& rule = edited.root();
        std::ostringstream warnings;
        const auto status = tarn::rule::detectRuleVersion(rule) == RuleLayout::Legacy
                                ? tarn::rule::modifyRuleLegacy(rule, edited.arena(), a.kind, a.text,
                                                               EditAction::Add, "", false, warnings)
                                : tarn::rule::modifyRuleV3(rule, edited.arena(), a.kind, a.text,
                                                           EditAction::Add, "", false);
        ASSERT_TRUE(status);
        const auto listing = tarn::rule::findListed(original.root(), a);
        ASSERT_EQ(listing.listed(), tarn::json::write(rule) == tarn::json::write(original.root()))
            << model.dump() << "\n  " << a.text;
        for (const auto& place : listing.places) ASSERT_EQ(place.value, a.text);
        listed += listing.listed();
    }
    EXPECT_GT(listed, 250u);
    EXPECT_LT(listed, 5750u);
}

}  // namespace
