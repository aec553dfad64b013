// SPDX-License-Identifier: Apache-2.0
#pragma once

// Random rules of both layouts for the property tests of the rule edits: small pools, so that
// addresses repeat, cross kinds and differ only in letter case, and members of every unexpected
// kind in every place.
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace random_rule {

using nlohmann::json;

inline const std::vector<std::string> kAddresses = {"a@x",     "A@x",      "b@x",
                                                    "1.1.1.1", "1.1.1.01", "2.2.2.2"};
inline const std::vector<std::string> kDescriptions = {"", "g1", "g2", "Added by script"};

// Every draw advances one engine, so a rule depends on the seed and on all calls made before it;
// adding or moving a draw changes every later rule.
class Generator {
  public:
    explicit Generator(unsigned seed) : random_(seed) {}

    // Gives 0 to n - 1; n must be at least 1, or the distribution's bounds cross.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // With below(100) giving 0 to 99, chance(0) never holds and chance(100) always does.
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& values) {
        // The pool must not be empty. The result refers into it and lives no longer than it does.
        return values[below(static_cast<int>(values.size()))];
    }

    json rule() {
        json rule = json::object();
        if (chance(50)) rule["name"] = "rule " + std::to_string(below(100));
        if (chance(20)) rule["enabled"] = chance(50);
        // Of ten outcomes, one leaves the criteria out, one makes them an odd value and eight
        // build an object.
        const int criteria = below(10);
        if (criteria == 0) return rule;
        if (criteria == 1) {
            rule["belongingCriteria"] = oddValue();
            return rule;
        }
        json& bc = rule["belongingCriteria"] = json::object();
        // One flag steers both lists, but the recipient is left out 15% of the time, so legacy
        // entries also occur without the recipient that marks their layout.
        const bool legacy = chance(50);
        if (chance(85)) bc["recipient"] = recipients(legacy);
        if (chance(10)) bc["other"] = json::array({"x"});
        // About 81% of these objects get a list, 9% an odd value and 10% no sender at all.
        if (chance(90)) bc["sender"] = chance(90) ? senders(legacy) : oddValue();
        return rule;
    }

    // Stands in for criteria, a sender list, an element, an address list or one address. In the
    // last place the string case is an ordinary address.
    json oddValue() {
        switch (below(6)) {
            case 0:
                return nullptr;
            case 1:
                return pick(kAddresses);
            case 2:
                return below(10);
            case 3:
                return json::object({{"m", json::array({pick(kAddresses)})}});
            case 4:
                return true;
            default:
                return 2.5;
        }
    }

  private:
    json recipients(bool legacy) {
        json list = json::array();
        if (legacy)
            list.push_back(json::object({{"type", chance(80) ? json("EMailMask") : json()}}));
        else if (chance(30))
            list.push_back(chance(50) ? json("r@x") : json::object({{"d", "r"}}));
        // Added for both layouts, so sender groups can also meet a typed recipient.
        if (chance(50)) list.push_back(json::object({{"type", "CIDR"}}));
        return list;
    }

    json senders(bool legacy) {
        json list = json::array();
        // Zero to six elements: on average one in ten is odd, one in ten is of the other layout
        // and the rest fit.
        for (int n = below(7); n > 0; --n) {
            const int what = below(10);
            if (what == 0)
                list.push_back(oddValue());
            else if (what == 1)
                list.push_back(legacy ? group() : entry());
            else
                list.push_back(legacy ? entry() : group());
        }
        return list;
    }

    json addresses() {
        if (chance(15)) return oddValue();
        json list = json::array();
        // Zero to three items, so empty lists are common.
        for (int n = below(4); n > 0; --n)
            list.push_back(chance(85) ? json(pick(kAddresses)) : oddValue());
        return list;
    }

    json group() {
        json group = json::object();
        if (chance(85)) group["d"] = chance(90) ? json(pick(kDescriptions)) : json(7);
        if (chance(70)) group["m"] = addresses();
        if (chance(50)) group["i"] = addresses();
        if (chance(10)) group["note"] = "n";
        return group;
    }

    json entry() {
        json entry = json::object();
        // Includes a type that differs in letter case, a null and a number.
        static const std::vector<json> types = {"EMailMask", "CIDR", "emailmask", nullptr, 3};
        if (chance(90)) entry["type"] = pick(types);
        if (chance(90)) entry["value"] = chance(85) ? json(pick(kAddresses)) : oddValue();
        if (chance(10)) entry["note"] = json::array({1});
        return entry;
    }

    std::mt19937 random_;
};

}  // namespace random_rule
