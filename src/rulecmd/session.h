#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "rulecmd/rule_options.h"
#include "rulecmd/rule_store.h"

namespace tarn::rulecmd {

// The one rule of a run at the gateway. Every call into the configuration, the TLS settings
// and the gateway client is made here, and each failure comes back behind the prefix that
// tarn-block shows for the same step.
class GatewayRule : public RuleStore {
  public:
    // Reads the configuration ("конфиг: "), builds the TLS settings ("tls: ") and the client
    // ("клиент: "); connects nowhere yet.
    static Result<std::unique_ptr<GatewayRule>> prepare(const RuleOptions& options);

    ~GatewayRule() override;

    // The gateway's host as configured, which names the rule's lock together with its id.
    const std::string& host() const;

    // Opens the session and logs in ("логин: ").
    Status logIn();

    // "get-rule: " for the request; the envelope's own message when the rule is not in it.
    Result<json::Document> fetchRule() override;

    // "edit-rule: ".
    Result<json::Document> saveRule(const json::Value& rule) override;

  private:
    struct State;
    explicit GatewayRule(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Prepares the rule's gateway and logs in, for the subcommands that take no lock.
Result<std::unique_ptr<GatewayRule>> connect(const RuleOptions& options);

}  // namespace tarn::rulecmd
