// SPDX-License-Identifier: Apache-2.0
#include "rule/member_diff.h"

#include <span>

namespace tarn::rule {
namespace {

std::span<const json::Member> membersOf(const json::Value& value) {
    if (!value.isObject()) return {};
    return value.members();
}

// Written text of the value; of "belongingCriteria" without its sender list, whose changes the
// sender difference names address by address.
std::string comparable(const json::Member& member) {
    if (member.name() != "belongingCriteria" || !member.value.isObject())
        return json::write(member.value);
    std::string text;
    for (const auto& inner : member.value.members()) {
        if (inner.name() == "sender") continue;
        text += json::write(json::Value::borrowedString(inner.name()));
        text += ':';
        text += json::write(inner.value);
        text += ',';
    }
    return text;
}

}  // namespace

MemberDifference memberDifference(const json::Value& current, const json::Value& restored) {
    // Both member arrays are in ascending byte order of their names: one merge pass.
    const auto before = membersOf(current);
    const auto after = membersOf(restored);
    MemberDifference difference;
    size_t b = 0, a = 0;
    while (b < before.size() || a < after.size()) {
        if (a == after.size() ||
            (b < before.size() && json::memberNameLess(before[b].name(), after[a].name()))) {
            difference.removed.emplace_back(before[b++].name());
        } else if (b == before.size() || json::memberNameLess(after[a].name(), before[b].name())) {
            difference.added.emplace_back(after[a++].name());
        } else {
            if (comparable(before[b]) != comparable(after[a]))
                difference.changed.emplace_back(before[b].name());
            ++b, ++a;
        }
    }
    return difference;
}

}  // namespace tarn::rule
