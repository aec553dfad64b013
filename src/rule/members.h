#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace tarn::rule {

// Member access that never throws: every value of a fetched rule may be of any kind.

// The member of that name, or null when the value is not an object or has no such member.
// The map is searched directly: a rule edit looks up members of every sender entry, and
// the JSON value's own find() and end() cost more than the search itself.
inline const nlohmann::json* findMember(const nlohmann::json& value, const std::string& name) {
    const auto* members = value.get_ptr<const nlohmann::json::object_t*>();
    if (members == nullptr) return nullptr;
    const auto member = members->find(name);
    return member == members->end() ? nullptr : &member->second;
}

inline bool hasMember(const nlohmann::json& value, const std::string& name) {
    return findMember(value, name) != nullptr;
}

// The member's text when it is a string, and the empty string when it is missing or of
// another kind.
inline const std::string& memberAsString(const nlohmann::json& value, const std::string& name) {
    static const std::string empty;
    const auto* member = findMember(value, name);
    const auto* text = member != nullptr ? member->get_ptr<const std::string*>() : nullptr;
    return text != nullptr ? *text : empty;
}

// The member when it is a list, otherwise null; the list is the one inside the tree.
inline const nlohmann::json* memberList(const nlohmann::json& value, const std::string& name) {
    const auto* member = findMember(value, name);
    return member != nullptr && member->is_array() ? member : nullptr;
}

inline nlohmann::json* memberList(nlohmann::json& value, const std::string& name) {
    return const_cast<nlohmann::json*>(memberList(std::as_const(value), name));
}

inline bool isAddress(const nlohmann::json& item, const std::string& address) {
    return item.is_string() && item.get_ref<const std::string&>() == address;
}

}  // namespace tarn::rule
