// SPDX-License-Identifier: Apache-2.0
// Random rules of both layouts under random edits, checked against a model of the edit rules
// written here on its own, and against the promise that nothing outside the sender list moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gateway/rule_body.h"
#include "json/json.h"
#include "random_rule.h"
#include "rule/document.h"
#include "single_edit.h"
#include "tree_text.h"

namespace {

using nlohmann::json;
using random_rule::Generator;
using random_rule::kAddresses;
using random_rule::kDescriptions;
using tree_text::fromModel;
using tree_text::toModel;

// Values that the gateway may hold anywhere in a rule and that the tool must carry through
// untouched: numbers at the edges of what JSON readers agree on, and strings that need escapes.
json odderValue(Generator& g) {
    // Built once and then picked from. 9007199254740993 is 2^53 + 1, which a double can't hold, so
    // a reader that takes all numbers as doubles would change it; the two integer limits catch the
    // same loss.
    static const std::vector<json> values = {
        0.1,
        -0.0,
        1e21,
        1e-7,
        5e-324,
        1.7976931348623157e308,
        9007199254740993,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::uint64_t>::max(),
        1e23,
        "Спам <рассылки> & \"кавычки\"",
        "tab\tline\nfeed\u0001\u2028",
        "\xF0\x9F\x98\x80 / \\",
        json::array({json::object(), json::array(), nullptr, false}),
    };
    return g.pick(values);
}

// The fetched text as a gateway might spell it: members in any order, white space between
// tokens, escapes where none are needed, and numbers in forms other than the writer's.
class Speller {
  public:
    // The speller draws from the caller's generator, so each spelling also moves on the sequence
    // from which later rules and edits come.
    explicit Speller(Generator& g) : g_(g) {}

    // Calls itself for members and elements. Each value gets its own blanks before and after,
    // which is why the commas need none of their own.
    std::string spell(const json& value) {
        std::string out = space();
        if (value.is_object()) {
            std::vector<std::string> names;
            for (const auto& member : value.items()) names.push_back(member.key());
            // The JSON library hands out members sorted by name, so without the shuffle no other
            // order would ever be tested. The seed is drawn from the generator, which keeps the
            // order tied to the test's own seed.
            std::shuffle(names.begin(), names.end(), std::mt19937(g_.below(1 << 20)));
            out += "{";
            for (size_t i = 0; i < names.size(); ++i)
                out += (i ? "," : "") + text(names[i]) + space() + ":" + spell(value.at(names[i]));
            out += space() + "}";
        } else if (value.is_array()) {
            out += "[";
            for (size_t i = 0; i < value.size(); ++i) out += (i ? "," : "") + spell(value[i]);
            out += space() + "]";
        } else if (value.is_string()) {
            out += text(value.get<std::string>());
        } else if (value.is_number_float()) {
            // Asked before is_number, which is also true for floating-point values and would send
            // them to the integer spelling.
            out += number(value.get<double>());
        } else if (value.is_number()) {
            // Passed on as digits and not as a double, so the largest 64-bit integers keep their
            // last digit.
            out += integer(value.dump());
        } else {
            out += value.dump();
        }
        return out + space();
    }

  private:
    std::string space() {
        static const std::vector<std::string> blanks = {"", "", "", " ", "\n  ", "\t", "\r\n"};
        return g_.pick(blanks);
    }

    std::string text(const std::string& raw) {
        std::string out = "\"";
        // The bytes are taken as unsigned: a signed char would make the bytes of Cyrillic letters
        // negative, and the test for less than 0x20 would escape them one by one. As it is, bytes
        // from 0x80 up are copied and their UTF-8 sequences stay whole.
        for (unsigned char c : raw) {
            if (c == '"' || c == '\\' || c < 0x20 || (c < 0x80 && g_.chance(10))) {
                // An escape takes six characters and the closing zero, which fits in eight bytes.
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else if (c == '/' && g_.chance(50)) {
                out += "\\/";
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }

    std::string integer(const std::string& digits) {
        // The forms keep the value: 12 may become 12.0, 12e0 or 120E-1, which is 120 divided by
        // ten.
        switch (g_.below(4)) {
            case 0:
                return digits + ".0";
            case 1:
                return digits + "e0";
            case 2:
                // Appending a digit to 0 would give 00E-1, and JSON allows no leading zero, so
                // zero has its own spelling.
                return digits == "0" ? "0.0E+5" : digits + "0E-1";
            default:
                return digits;
        }
    }

    std::string number(double value) {
        char buffer[64];
        const auto format =
            g_.chance(50) ? std::chars_format::scientific : std::chars_format::general;
        // Called without a precision, to_chars writes the shortest digits that read back as the
        // same double, so either format changes the look and not the value. It writes no closing
        // zero, hence the string is built from the end pointer.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format).ptr;
        return std::string(buffer, end);
    }

    Generator& g_;
};

using tarn::rule::AddressKind;
using tarn::rule::EditAction;
using tarn::rule::RuleLayout;

// The description and its flag are kept apart because they can disagree: a flag with an empty
// description, or a description without the flag.
struct Edit {
    AddressKind kind;
    std::string address;
    EditAction action;
    std::string desc;
    bool descFlag;
};

// The model: each rule of the edits restated step by step on a copy of the rule.
namespace model {

// When ok is false the rule is the input unchanged, so the caller can compare the text after a
// refused edit in the same way.
struct Outcome {
    json rule;
    bool ok;
};

// A missing member and one that is no string both read as empty text. The edits depend on this: an
// empty description matches a group without "d", and an empty address matches a legacy entry
// without "value".
std::string textOf(const json& object, const std::string& name) {
    return object.contains(name) && object.at(name).is_string() ? object.at(name).get<std::string>()
                                                                : std::string();
}

// Each guard has to come before the access it protects, since at() throws on a missing member or a
// wrong kind. Whatever fails a guard is V3, and only recipient 0 is looked at.
RuleLayout layout(const json& rule) {
    if (!rule.is_object() || !rule.contains("belongingCriteria")) return RuleLayout::V3;
    const json& criteria = rule.at("belongingCriteria");
    if (!criteria.is_object() || !criteria.contains("recipient")) return RuleLayout::V3;
    const json& recipients = criteria.at("recipient");
    if (!recipients.is_array() || recipients.empty() || !recipients.at(0).is_object())
        return RuleLayout::V3;
    return recipients.at(0).contains("type") ? RuleLayout::Legacy : RuleLayout::V3;
}

// The sender list as the edits read it, after "belongingCriteria" was made an object.
json& criteriaOf(json& rule) {
    // The caller must have checked that the rule is an object. The reference returned points into
    // that rule, so what is stored through it ends up in the outcome.
    if (!rule.contains("belongingCriteria") || !rule.at("belongingCriteria").is_object())
        rule["belongingCriteria"] = json::object();
    return rule.at("belongingCriteria");
}

json senderList(const json& criteria) {
    // This returns a copy, so changes to the list count only once they are assigned back to
    // "sender".
    return criteria.contains("sender") && criteria.at("sender").is_array() ? criteria.at("sender")
                                                                           : json::array();
}

bool hasAddressList(const json& element, const std::string& key) {
    return element.is_object() && element.contains(key) && element.at(key).is_array();
}

// The rule is taken by value, so the caller's "before" stays intact for comparison. Adding tries
// three things in order: stop if the address is listed anywhere, append to the first suitable
// group, else create a group.
Outcome v3(json rule, const Edit& e) {
    if (!rule.is_object()) return {rule, false};
    const std::string key = e.kind == AddressKind::Email ? "m" : "i";
    const std::string otherKey = e.kind == AddressKind::Email ? "i" : "m";
    json& criteria = criteriaOf(rule);
    json list = senderList(criteria);
    if (e.action == EditAction::Add) {
        // The search covers all groups before anything is appended and ignores the description, so
        // an address listed under another description makes the add do nothing.
        for (const auto& element : list)
            if (hasAddressList(element, key))
                for (const auto& item : element.at(key))
                    if (item.is_string() && item.get<std::string>() == e.address)
                        return {rule, true};
        for (auto& element : list) {
            // Having the key is enough, its value need not be a list: {"m":7} is chosen and
            // becomes {"m":[address]}. A group with only the other kind is passed over, even when
            // its description fits.
            if (!element.is_object() || !element.contains(key)) continue;
            // Without the flag the first group that has the key takes the address, whatever its
            // description.
            if (e.descFlag && textOf(element, "d") != e.desc) continue;
            json items = element.at(key).is_array() ? element.at(key) : json::array();
            items.push_back(e.address);
            element[key] = items;
            criteria["sender"] = list;
            return {rule, true};
        }
        json group = json::object();
        // The fixed text stands in only when the flag is off; a flag with an empty description
        // gives a group whose "d" is empty.
        group["d"] = e.descFlag ? e.desc : std::string("Added by script");
        group[key] = json::array({e.address});
        list.push_back(group);
        criteria["sender"] = list;
        return {rule, true};
    }
    {
        json kept = json::array();
        for (const auto& element : list) {
            // Anything without a list under this key, including elements that are no objects,
            // passes through as it is.
            if (!hasAddressList(element, key)) {
                kept.push_back(element);
                continue;
            }
            // Items that are no strings never match and are kept, so ["a@x",5] without a@x leaves
            // [5].
            json left = json::array();
            for (const auto& item : element.at(key))
                if (!(item.is_string() && item.get<std::string>() == e.address))
                    left.push_back(item);
            json changed = element;
            if (!left.empty()) {
                changed[key] = left;
                kept.push_back(changed);
            } else if (hasAddressList(element, otherKey) && !element.at(otherKey).empty()) {
                // The other kind still has addresses, so just the emptied key goes:
                // {"m":["a"],"i":["1"]} becomes {"i":["1"]}. With neither branch taken the group
                // is dropped, and that includes one whose list was already empty before the edit.
                changed.erase(key);
                kept.push_back(changed);
            }
        }
        // Stored even when nothing matched, so a missing or wrong "sender" becomes [].
        criteria["sender"] = kept;
    }
    return {rule, true};
}

Outcome legacy(json rule, const Edit& e) {
    if (!rule.is_object()) return {rule, false};
    const std::string type = e.kind == AddressKind::Email ? "EMailMask" : "CIDR";
    json& criteria = criteriaOf(rule);
    json list = senderList(criteria);
    // Both members must fit. A missing "type" reads as empty and so never equals either type name,
    // but a missing "value" does equal an empty address.
    auto matches = [&](const json& element) {
        return element.is_object() && textOf(element, "type") == type &&
               textOf(element, "value") == e.address;
    };
    if (e.action == EditAction::Add) {
        for (const auto& element : list)
            if (matches(element)) return {rule, true};
        list.push_back(json::object({{"type", type}, {"value", e.address}}));
        criteria["sender"] = list;
    } else {
        json kept = json::array();
        for (const auto& element : list)
            if (!matches(element)) kept.push_back(element);
        // An entry holds a single address, so matches are dropped whole and there is no
        // half-emptied entry to handle as in v3.
        criteria["sender"] = kept;
    }
    return {rule, true};
}

}  // namespace model

// The rule without its sender list, with "belongingCriteria" as every successful edit leaves it.
json outsideSender(json rule) {
    if (!rule.is_object()) return rule;
    // The same repair as in criteriaOf, so a rule that gained an empty "belongingCriteria" through
    // an edit still equals its earlier self here.
    if (!rule.contains("belongingCriteria") || !rule["belongingCriteria"].is_object())
        rule["belongingCriteria"] = json::object();
    rule["belongingCriteria"].erase("sender");
    return rule;
}

Edit randomEdit(Generator& g) {
    Edit e;
    e.kind = g.chance(50) ? AddressKind::Email : AddressKind::Ip;
    e.address = g.pick(kAddresses);
    e.action = g.chance(55) ? EditAction::Add : EditAction::Delete;
    e.desc = g.pick(kDescriptions);
    // Mostly the flag follows the description, as with an option that was given or not. The rest
    // is left to chance and yields the pairs that disagree.
    e.descFlag = g.chance(95) ? !e.desc.empty() : g.chance(50);
    return e;
}

// The model as the writer spells it, to compare with the edited tree's text byte for byte.
std::string written(const json& model) { return tarn::json::write(fromModel(model).root()); }

std::string describe(const json& before, const Edit& e) {
    // Shows the rule before the edit and all of the edit's inputs, enough to repeat a failing step
    // by hand.
    const std::string kind = e.kind == AddressKind::Email ? "email" : "ip";
    return before.dump() + "\n  " + kind + " " + tarn::rule::actionText(e.action) + " " +
           e.address + " desc=" + e.desc + (e.descFlag ? " (flag)" : "");
}

TEST(RuleEditProperty, RandomRulesMatchTheModel) {
    // The fixed seed makes a failing document come back on the next run.
    Generator g(20240611);
    size_t legacyEdits = 0, changedRules = 0;
    for (int doc = 0; doc < 4000; ++doc) {
        // One document takes every edit of its rule, as the tool's runs would one after another.
        auto document = fromModel(g.chance(2) ? g.oddValue() : g.rule());
        auto& rule = document.root();
        // Later steps meet what earlier ones left, such as repeated adds, emptied lists and groups
        // created by an edit.
        for (int step = 0; step < 6; ++step) {
            // Copied before the edit, which changes the tree in place; taken later, it would show
            // the result.
            const json before = toModel(rule);
            const Edit e = randomEdit(g);
            const RuleLayout layout = model::layout(before);
            ASSERT_EQ(tarn::rule::detectRuleVersion(rule), layout) << before.dump();

            std::ostringstream warnings;
            const bool legacy = layout == RuleLayout::Legacy;
            const auto status =
                legacy ? tarn::rule::modifyRuleLegacy(rule, document.arena(), e.kind, e.address,
                                                      e.action, e.desc, e.descFlag, warnings)
                       : tarn::rule::modifyRuleV3(rule, document.arena(), e.kind, e.address,
                                                  e.action, e.desc, e.descFlag);
            const auto expected = legacy ? model::legacy(before, e) : model::v3(before, e);
            const json after = toModel(rule);

            ASSERT_EQ(status.has_value(), expected.ok) << describe(before, e);
            // Also checked after a refusal, where the model's rule is the untouched input.
            // Comparing text instead of values catches a changed order of members too.
            ASSERT_EQ(tarn::json::write(rule), written(expected.rule)) << describe(before, e);
            // A warning must appear exactly when the layout is legacy and the flag is set.
            ASSERT_EQ(warnings.str().empty(), !(legacy && e.descFlag)) << describe(before, e);
            if (status) {
                // This does not rest on the model's edit code: a mistake that the model shared
                // with the edits outside the sender list would still show up here.
                ASSERT_EQ(outsideSender(after), outsideSender(before)) << describe(before, e);
            }
            legacyEdits += legacy;
            changedRules += after != before;
        }
    }
    // The generator must reach both layouts and real changes, or the checks above say little.
    EXPECT_GT(legacyEdits, 2000u);
    EXPECT_GT(changedRules, 8000u);
}

// The whole way from the fetched bytes to the saved ones, read back by another reader: the
// saved rule is the fetched rule with the model's edit applied and nothing else changed; a
// number may change its spelling (5.0 becomes 5) but never its value.
TEST(RuleEditProperty, SavedTextDiffersFromFetchedTextOnlyByTheEdit) {
    Generator g(20240612);
    Speller speller(g);
    size_t saves = 0;
    for (int doc = 0; doc < 3000; ++doc) {
        json rule = g.rule();
        // Adds up to three extra members, named x3 down to x1, that no edit knows about.
        for (int n = g.below(4); n > 0; --n) rule["x" + std::to_string(n)] = odderValue(g);
        // The pointer steps down to the sender list if there is one. Otherwise it stays on
        // "belongingCriteria", and if that is itself a list, the odd value below goes into it.
        json* senders = rule.contains("belongingCriteria") ? &rule["belongingCriteria"] : nullptr;
        if (senders && senders->is_object() && senders->contains("sender"))
            senders = &(*senders)["sender"];
        if (senders && senders->is_array() && g.chance(30)) senders->push_back(odderValue(g));
        const std::string fetched =
            "{\"success\":true,\"data\":{\"editable\":true,\"rule\":" + speller.spell(rule) + "}}";
        const Edit e = randomEdit(g);

        auto answer = tarn::json::read(fetched);
        ASSERT_TRUE(answer) << fetched;
        // The body points into the answer's own tree, so the edits must use this answer's arena,
        // and the answer has to live until the text is written.
        auto body = tarn::gateway::getRuleBody(answer->root());
        ASSERT_TRUE(body) << fetched;
        std::ostringstream warnings;
        const auto status =
            tarn::rule::detectRuleVersion(**body) == RuleLayout::Legacy
                ? tarn::rule::modifyRuleLegacy(**body, answer->arena(), e.kind, e.address, e.action,
                                               e.desc, e.descFlag, warnings)
                : tarn::rule::modifyRuleV3(**body, answer->arena(), e.kind, e.address, e.action,
                                           e.desc, e.descFlag);
        // A refused edit has nothing to save. The count at the end makes sure that few documents
        // leave this way.
        if (!status) continue;
        const std::string saved = tarn::json::write(**body);

        // Read from the fetched text and not taken from the generated rule, so both sides of the
        // comparison went through the same second reader. It treats 5 and 5.0 as equal, which
        // allows for the change of spelling.
        const json before = json::parse(fetched).at("data").at("rule");
        const auto expected = model::layout(before) == RuleLayout::Legacy ? model::legacy(before, e)
                                                                          : model::v3(before, e);
        const json after = json::parse(saved);
        ASSERT_EQ(after, expected.rule)
            << fetched << "\n  " << describe(before, e) << "\n  saved " << saved;
        ASSERT_EQ(outsideSender(after), outsideSender(before)) << fetched << "\n  saved " << saved;
        ++saves;
    }
    // Out of 3000 documents; without this limit a tool that refused most edits would pass.
    EXPECT_GT(saves, 2500u);
}

}  // namespace
