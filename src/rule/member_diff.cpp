#include "rule/member_diff.h"

#include <span>

namespace tarn::rule {
namespace {

std::span<const json::Member> membersOf(const json::Value& value) {
    if (!value.isObject()) return {};
    return value.members();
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
            if (json::write(before[b].value) != json::write(after[a].value))
                difference.changed.emplace_back(before[b].name());
            ++b, ++a;
        }
    }
    return difference;
}

}  // namespace tarn::rule
