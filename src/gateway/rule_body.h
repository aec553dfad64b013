// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "json/json.h"

namespace tarn::gateway {

// The rule object inside the get-rule answer: the same object, not a copy, so an edit of it
// is what EditRule later sends. Edits of it take the answer's arena.
Result<json::Value*> getRuleBody(json::Value& answer);

// The get-rule answer made into the rule alone: the document's root becomes the rule object,
// which keeps its tree, its text and its arena.
Result<json::Document> takeRule(json::Document answer);

}  // namespace tarn::gateway
