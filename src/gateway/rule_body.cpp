// SPDX-License-Identifier: Apache-2.0
#include "gateway/rule_body.h"

namespace tarn::gateway {

// Walks from the answer's root through "data" to "rule", refusing a missing or non-object step,
// and takeRule uses that walk to find its new root.
Result<json::Value*> getRuleBody(json::Value& answer) {
    auto* data = answer.find("data");
    if (data == nullptr || !data->isObject())
        return makeError("неожиданный формат ответа get-rule: нет .data");
    auto* rule = data->find("rule");
    if (rule == nullptr || !rule->isObject())
        return makeError("неожиданный формат ответа get-rule: нет .data.rule");
    // Points into the caller's tree, so it must not outlive the answer.
    return rule;
}

Result<json::Document> takeRule(json::Document answer) {
    auto rule = getRuleBody(answer.root());
    if (!rule) return std::unexpected(rule.error());
    answer.root() = **rule;
    return answer;
}

}  // namespace tarn::gateway
