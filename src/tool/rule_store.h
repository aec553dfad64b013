// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "json/json.h"

namespace tarn::tool {

// Where one rule is kept: the gateway in a run, a rule in memory in the tests. The errors carry
// the prefix of their step, ready to be shown.
class RuleStore {
  public:
    virtual ~RuleStore() = default;

    // The rule object as it stands now: the document's root.
    virtual Result<json::Document> fetchRule() = 0;

    // Saves the rule object whole; the answer to the save (an object, or null).
    virtual Result<json::Document> saveRule(const json::Value& rule) = 0;
};

}  // namespace tarn::tool
