// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

#include "common/result.h"
#include "json/json.h"

namespace tarn::tool {

// The most of an answer without a message that the refusal quotes.
inline constexpr size_t kMaxQuotedAnswerBytes = 1024;

// An answer to a save whose "success" member is false says that the gateway did not save the
// rule, whatever status it came with: the error "шлюз не сохранил правило: " and the answer's
// "message" when that is a string, else the answer written compactly and cut at
// kMaxQuotedAnswerBytes. Any other answer passes.
Status refusedSave(const json::Value& answer);

}  // namespace tarn::tool
