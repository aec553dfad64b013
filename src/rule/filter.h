#pragma once

#include <nlohmann/json.hpp>
#include <utility>

namespace tarn::rule {

// The sender list with only the elements that `keep` accepts, in their order; `keep` may change
// an element it accepts. The list is compacted where it stands and moved out, so a large rule
// is neither copied nor held twice; the caller stores the result back with setSenderArray.
// No list (null) gives an empty one.
template <class Keep>
nlohmann::json keptSenders(nlohmann::json* senders, Keep keep) {
    if (senders == nullptr) return nlohmann::json::array();
    auto& items = senders->get_ref<nlohmann::json::array_t&>();
    auto kept = items.begin();
    for (auto element = items.begin(); element != items.end(); ++element) {
        if (!keep(*element)) continue;
        if (kept != element) *kept = std::move(*element);
        ++kept;
    }
    items.erase(kept, items.end());
    return std::move(*senders);
}

}  // namespace tarn::rule
