// SPDX-License-Identifier: Apache-2.0
// Runs one sender edit on an arbitrary JSON tree and checks that it never throws, that an add
// keeps every element it does not extend, that a delete leaves exactly the sender list derived
// from the old one (the address taken out, and the groups it empties dropped or kept), and that
// every object of the edited tree still has its members in byte order, each name once. The checks
// read the tree before and after the edit into nlohmann::json, a tree written apart from the
// tool's.
//
// Input: one byte of switches, then a length byte and that many bytes of address, a length byte
// and that many bytes of description, then the JSON text of the rule.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "json/json.h"
#include "rule/document.h"
#include "single_edit.h"

namespace {

using nlohmann::json;

using tarn::rule::AddressKind;
using tarn::rule::EditAction;

struct Input {
    AddressKind kind = AddressKind::Email;
    EditAction action = EditAction::Add;
    bool descFlag = false;
    bool otherLayout = false;
    std::string address;
    std::string desc;
    // The two as the saved rule shows them: written, invalid UTF-8 becomes U+FFFD. The edit
    // compares the address as given with the rule's texts, and stores it as given.
    std::string shownAddress;
    std::string shownDesc;
    tarn::json::Document tree;  // the edit's
    json rule;                  // the tree before the edit
};

[[noreturn]] void fault() { __builtin_trap(); }

void require(bool condition) {
    if (!condition) fault();
}

// Copying, comparing and checking trees recurses, so deep documents are left out of the run.
bool shallowEnough(const uint8_t* data, size_t size) {
    size_t opened = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '[' || data[i] == '{') ++opened;
    return opened <= 256;
}

bool takeText(const uint8_t*& data, size_t& size, std::string& out) {
    if (size == 0) return false;
    const size_t length = data[0] % 16;
    if (size < 1 + length) return false;
    out.assign(reinterpret_cast<const char*>(data + 1), length);
    data += 1 + length;
    size -= 1 + length;
    return true;
}

std::string shown(const std::string& text) {
    return json::parse(tarn::json::write(tarn::json::Value::borrowedString(text)))
        .get<std::string>();
}

bool decode(const uint8_t* data, size_t size, Input& in) {
    if (size < 1) return false;
    const uint8_t switches = data[0];
    in.kind = (switches & 1) ? AddressKind::Ip : AddressKind::Email;
    in.action = (switches & 2) ? EditAction::Delete : EditAction::Add;
    in.descFlag = (switches & 0x08) != 0;
    in.otherLayout = (switches & 0x10) != 0;
    ++data;
    --size;
    if (!takeText(data, size, in.address) || !takeText(data, size, in.desc)) return false;
    in.shownAddress = shown(in.address);
    in.shownDesc = shown(in.desc);
    if (!shallowEnough(data, size)) return false;
    // The tool's own reader, so the trees are those a fetch yields (invalid UTF-8 replaced,
    // integers kept exact).
    auto tree = tarn::json::read(std::string(reinterpret_cast<const char*>(data), size));
    if (!tree) return false;
    in.tree = std::move(*tree);
    in.rule = json::parse(tarn::json::write(in.tree.root()));
    return true;
}

const json* findMember(const json& value, const std::string& name) {
    if (!value.is_object()) return nullptr;
    const auto member = value.find(name);
    return member == value.end() ? nullptr : &*member;
}

// What the edit may not touch: the rule with "belongingCriteria" made an object and its
// "sender" taken out.
json outsideSender(json rule) {
    auto& criteria = rule["belongingCriteria"];
    if (!criteria.is_object()) criteria = json::object();
    criteria.erase("sender");
    return rule;
}

const json* storedSenders(const json& rule) {
    const json* criteria = findMember(rule, "belongingCriteria");
    return criteria == nullptr ? nullptr : findMember(*criteria, "sender");
}

json sendersOf(const json& rule) {
    const json* senders = storedSenders(rule);
    return senders != nullptr && senders->is_array() ? *senders : json::array();
}

bool isString(const json& item, const std::string& text) {
    return item.is_string() && item.get_ref<const std::string&>() == text;
}

bool listsAddress(const json& senders, const std::string& key, const std::string& address) {
    for (const auto& group : senders) {
        const json* list = findMember(group, key);
        if (list == nullptr || !list->is_array()) continue;
        for (const auto& item : *list)
            if (isString(item, address)) return true;
    }
    return false;
}

json without(json object, const std::string& name) {
    object.erase(name);
    return object;
}

void checkV3Add(const Input& in, const std::string& key, const json& before, const json& after) {
    const json old = sendersOf(before);
    const json* stored = storedSenders(after);
    require(stored != nullptr);
    if (listsAddress(old, key, in.address)) {
        require(after == before);
        return;
    }
    require(stored->is_array());
    const json& now = *stored;
    require(now.size() == old.size() || now.size() == old.size() + 1);
    size_t changed = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        if (now[i] == old[i]) continue;
        ++changed;
        require(now.size() == old.size() && old[i].is_object() && now[i].is_object());
        require(without(now[i], key) == without(old[i], key));
        json expected = json::array();
        const json* was = findMember(old[i], key);
        if (was != nullptr && was->is_array()) expected = *was;
        expected.push_back(in.shownAddress);
        const json* extended = findMember(now[i], key);
        require(extended != nullptr && *extended == expected);
    }
    require(changed <= 1);
    if (now.size() == old.size() + 1) {
        require(changed == 0);
        json group = json::object();
        group["d"] = in.descFlag ? in.shownDesc : "Added by script";
        group[key] = json::array({in.shownAddress});
        require(now.back() == group);
    }
}

// The sender list a delete must leave, element by element in the old order: a group's list of
// the edited kind loses every string equal to the address; a group that list leaves empty goes,
// unless it lists addresses of the other kind, and then it stays without the emptied member.
// Every other element stays as it was.
json expectedAfterDelete(const json& senders, const std::string& key, const std::string& address) {
    const std::string otherKey = key == "m" ? "i" : "m";
    json expected = json::array();
    for (const auto& element : senders) {
        const json* list = findMember(element, key);
        if (list == nullptr || !list->is_array()) {
            expected.push_back(element);
            continue;
        }
        json kept = json::array();
        for (const auto& item : *list)
            if (!isString(item, address)) kept.push_back(item);
        if (!kept.empty()) {
            json changed = element;
            changed[key] = kept;
            expected.push_back(changed);
            continue;
        }
        const json* others = findMember(element, otherKey);
        if (others != nullptr && others->is_array() && !others->empty())
            expected.push_back(without(element, key));
    }
    return expected;
}

void checkV3Delete(const Input& in, const std::string& key, const json& before, const json& after) {
    const json* stored = storedSenders(after);
    require(stored != nullptr &&
            *stored == expectedAfterDelete(sendersOf(before), key, in.address));
}

bool isEntry(const json& element, const std::string& type, const std::string& address) {
    auto text = [&](const char* name) {
        const json* member = findMember(element, name);
        return member != nullptr && member->is_string() ? member->get<std::string>()
                                                        : std::string();
    };
    return element.is_object() && text("type") == type && text("value") == address;
}

void checkLegacy(const Input& in, const json& before, const json& after) {
    const std::string type = in.kind == AddressKind::Ip ? "CIDR" : "EMailMask";
    const json old = sendersOf(before);
    json expected = json::array();
    bool listed = false;
    for (const auto& element : old) {
        const bool match = isEntry(element, type, in.address);
        listed = listed || match;
        if (in.action == EditAction::Add || !match) expected.push_back(element);
    }
    if (in.action == EditAction::Add && listed) {
        require(after == before);
        return;
    }
    if (in.action == EditAction::Add)
        expected.push_back({{"type", type}, {"value", in.shownAddress}});
    const json* stored = storedSenders(after);
    require(stored != nullptr && *stored == expected);
}

// Members in strictly ascending byte order of their names, in this value and every value inside.
bool membersInOrder(const tarn::json::Value& value) {
    const auto members = value.members();
    for (size_t n = 0; n < members.size(); ++n) {
        if (n > 0 && !tarn::json::memberNameLess(members[n - 1].name(), members[n].name()))
            return false;
        if (!membersInOrder(members[n].value)) return false;
    }
    for (const auto& element : value.elements())
        if (!membersInOrder(element)) return false;
    return true;
}

void run(Input& in) {
    auto& edited = in.tree.root();
    const auto layout = tarn::rule::detectRuleVersion(edited);
    const bool legacy = (layout == tarn::rule::RuleLayout::Legacy) != in.otherLayout;
    std::ostringstream warnings;
    const auto status =
        legacy ? tarn::rule::modifyRuleLegacy(edited, in.tree.arena(), in.kind, in.address,
                                              in.action, in.desc, in.descFlag, warnings)
               : tarn::rule::modifyRuleV3(edited, in.tree.arena(), in.kind, in.address, in.action,
                                          in.desc, in.descFlag);
    require(warnings.str().empty() == !(legacy && in.descFlag));
    require(membersInOrder(edited));
    const json rule = json::parse(tarn::json::write(edited));
    if (!in.rule.is_object()) {
        require(!status.has_value() && rule == in.rule);
        return;
    }
    require(status.has_value());
    require(outsideSender(rule) == outsideSender(in.rule));
    json normalised = in.rule;
    if (!normalised["belongingCriteria"].is_object())
        normalised["belongingCriteria"] = json::object();
    const std::string key = in.kind == AddressKind::Ip ? "i" : "m";
    if (legacy)
        checkLegacy(in, normalised, rule);
    else if (in.action == EditAction::Add)
        checkV3Add(in, key, normalised, rule);
    else
        checkV3Delete(in, key, normalised, rule);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Input in;
        if (decode(data, size, in)) run(in);
    } catch (...) {
        fault();
    }
    return 0;
}
