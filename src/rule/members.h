#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace tarn::rule {

// Member access that never throws: every value of a fetched rule may be of any kind.

inline bool hasMember(const nlohmann::json& value, const std::string& name) {
    return value.is_object() && value.contains(name);
}

// The member's text when it is a string, and the empty string when it is missing or of
// another kind.
inline const std::string& memberAsString(const nlohmann::json& value, const std::string& name) {
    static const std::string empty;
    if (!value.is_object()) return empty;
    const auto member = value.find(name);
    if (member == value.end() || !member->is_string()) return empty;
    return member->get_ref<const std::string&>();
}

// The member when it is a list, otherwise null; the list is the one inside the tree.
inline const nlohmann::json* memberList(const nlohmann::json& value, const std::string& name) {
    if (!value.is_object()) return nullptr;
    const auto member = value.find(name);
    if (member == value.end() || !member->is_array()) return nullptr;
    return &*member;
}

inline nlohmann::json* memberList(nlohmann::json& value, const std::string& name) {
    return const_cast<nlohmann::json*>(memberList(std::as_const(value), name));
}

inline bool isAddress(const nlohmann::json& item, const std::string& address) {
    return item.is_string() && item.get_ref<const std::string&>() == address;
}

}  // namespace tarn::rule
