// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "json/json.h"

namespace tarn::rule {

// The sender list with only the elements that `keep` accepts, in their order; `keep` may change
// an element it accepts. The list is compacted where it stands, so a large rule is neither
// copied nor held twice; the caller stores the result back with setSenderArray. No list (null)
// gives an empty one.
template <class Keep>
json::Value keptSenders(json::Value* senders, Keep keep) {
    if (senders == nullptr) return json::Value::array();
    auto items = senders->elements();
    size_t kept = 0;
    for (auto& element : items) {
        if (!keep(element)) continue;
        items[kept++] = element;
    }
    senders->truncate(kept);
    return *senders;
}

}  // namespace tarn::rule
