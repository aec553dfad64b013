// SPDX-License-Identifier: Apache-2.0
#include "tool/save_answer.h"

#include "common/body_excerpt.h"
#include "common/utf8.h"

namespace tarn::tool {
namespace {

// The start of the text, cut where a UTF-8 sequence begins, with "…" after the cut.
std::string cutText(std::string text, size_t bytes) {
    if (text.size() <= bytes) return text;
    text.resize(utf8CutLength(text, bytes));
    return text + "…";
}

std::string refusalReason(const json::Value& answer) {
    const auto* message = answer.find("message");
    if (message != nullptr && message->isString()) return bodyExcerpt(message->text());
    return cutText(json::write(answer), kMaxQuotedAnswerBytes);
}

}  // namespace

Status refusedSave(const json::Value& answer) {
    if (!answer.isObject()) return {};
    const auto* success = answer.find("success");
    if (success == nullptr || !success->isBoolean() || success->asBoolean()) return {};
    return makeError("шлюз не сохранил правило: " + refusalReason(answer));
}

}  // namespace tarn::tool
