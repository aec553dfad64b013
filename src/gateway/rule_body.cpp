#include "gateway/rule_body.h"

namespace tarn::gateway {

Result<json::Value*> getRuleBody(json::Value& answer) {
    auto data = answer.is_object() ? answer.find("data") : answer.end();
    if (!answer.is_object() || data == answer.end() || !data->is_object())
        return makeError("неожиданный формат ответа get-rule: нет .data");
    auto rule = data->find("rule");
    if (rule == data->end() || !rule->is_object())
        return makeError("неожиданный формат ответа get-rule: нет .data.rule");
    return &*rule;
}

}  // namespace tarn::gateway
