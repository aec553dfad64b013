#pragma once

#include "common/result.h"
#include "json/json.h"

namespace tarn::gateway {

// The rule object inside the get-rule answer: the same object, not a copy, so an edit of it
// is what EditRule later sends.
Result<json::Value*> getRuleBody(json::Value& answer);

}  // namespace tarn::gateway
