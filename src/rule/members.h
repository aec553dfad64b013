// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "json/json.h"

namespace tarn::rule {

// Member access that never fails: every value of a fetched rule may be of any kind.

inline bool hasMember(const json::Value& value, std::string_view name) {
    return value.find(name) != nullptr;
}

// The member's text when it is a string, and the empty text when it is missing or of another
// kind.
inline std::string_view memberAsString(const json::Value& value, std::string_view name) {
    const auto* member = value.find(name);
    return member != nullptr ? member->text() : std::string_view();
}

// The member when it is a list, otherwise null; the list is the one inside the tree.
inline const json::Value* memberList(const json::Value& value, std::string_view name) {
    const auto* member = value.find(name);
    return member != nullptr && member->isArray() ? member : nullptr;
}

inline json::Value* memberList(json::Value& value, std::string_view name) {
    auto* member = value.find(name);
    return member != nullptr && member->isArray() ? member : nullptr;
}

inline bool isAddress(const json::Value& item, std::string_view address) {
    return item.isString() && item.text() == address;
}

}  // namespace tarn::rule
