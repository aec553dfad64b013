// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>
#include <vector>

#include "common/result.h"
#include "crowdsec/decision.h"

namespace tarn::crowdsec {

// What a remediation component asks of the Local API: the HTTP client in a run, a scripted one
// in the tests.
class LocalApi {
  public:
    virtual ~LocalApi() = default;

    // GET /v1/decisions/stream for the configured scopes: with `startup` every active decision,
    // otherwise those made and ended since this key's last poll.
    virtual Result<StreamAnswer> stream(bool startup) = 0;

    // GET /v1/decisions?scope=...&value=...: the active decisions on one value.
    virtual Result<std::vector<Decision>> decisionsOn(std::string_view scope,
                                                      std::string_view value) = 0;
};

}  // namespace tarn::crowdsec
