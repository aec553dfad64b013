// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "tool/gateway_session.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

// The gateway as a run that keeps one session for hours sees it: a get-rule or edit-rule that
// fails (a session the gateway has dropped answers with another status than 200) is followed by
// one more login and one more try of that step; a notice says so. What fails then is the error.
class ReloginStore : public tool::RuleStore {
  public:
    ReloginStore(tool::GatewaySession& session, std::ostream& notices)
        : session_(session), notices_(notices) {}

    Result<json::Document> fetchRule() override;
    Result<json::Document> saveRule(const json::Value& rule) override;

  private:
    // One login after the failure of a step; the login's error when it fails too.
    Status logInAgain(const Error& failure);

    tool::GatewaySession& session_;
    std::ostream& notices_;
};

}  // namespace tarn::rulecmd
