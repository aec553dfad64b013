// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace tarn::rule {

// The gateway's two rule layouts: v3 files senders in groups, legacy lists typed entries.
enum class RuleLayout { V3, Legacy };

// The layout as listings and reports write it: "v3" or "legacy".
inline const char* layoutName(RuleLayout layout) {
    return layout == RuleLayout::V3 ? "v3" : "legacy";
}

}  // namespace tarn::rule
