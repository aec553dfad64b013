// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "config/settings.h"
#include "gateway/tarn_client.h"
#include "http/tls_config.h"
#include "json/json.h"
#include "tool/option_checks.h"
#include "tool/rule_store.h"

namespace tarn::tool {

using ClientMaker = std::function<Result<std::unique_ptr<gateway::TarnClient>>(
    const config::Settings& settings, const http::TlsSettings& tls)>;

// The configuration alone, for a command that needs its settings but no gateway ("конфиг: ").
Result<config::Settings> loadSettings(const std::string& configPath);

// One rule at the gateway, for one run of any command. Every call into the configuration, the
// TLS settings and the gateway client is made here, and each failure comes back behind the
// prefix of its step: "конфиг: ", "tls: ", "клиент: ", "логин: ", "get-rule: ", "edit-rule: ".
class GatewaySession : public RuleStore {
  public:
    // Reads the configuration, builds the TLS settings and the client; connects nowhere yet.
    static Result<std::unique_ptr<GatewaySession>> prepare(
        const GatewayTarget& target, const ClientMaker& makeClient = gateway::NewTarnClient);

    // Prepares the session and logs in, for a run that need not wait for a lock between the two.
    static Result<std::unique_ptr<GatewaySession>> open(
        const GatewayTarget& target, const ClientMaker& makeClient = gateway::NewTarnClient);

    ~GatewaySession() override;

    // The gateway's host as configured, which names the rule's lock together with its id.
    const std::string& host() const { return settings_.host; }
    // The lock folder that the configuration names for a group of administrators; empty if none.
    const std::string& lockDir() const { return settings_.lockDir; }
    // The backup folder that the configuration names; empty if none.
    const std::string& backupDir() const { return settings_.backupDir; }
    // The account the session logs in as: the user name, or the principal of a keytab login;
    // never a secret.
    const std::string& accountName() const;
    // The configuration's section [crowdsec], for tarn-rule crowdsec; absent when there is none.
    const std::optional<config::CrowdsecSettings>& crowdsec() const { return settings_.crowdsec; }

    // Opens the session and logs in.
    Status logIn();

    // The rule as the document's root; a get-rule answer without a rule is refused with the
    // answer's own message, without a prefix.
    Result<json::Document> fetchRule() override;

    // Saves the rule; an answer that says the gateway did not save it is an error
    // (refusedSave).
    Result<json::Document> saveRule(const json::Value& rule) override;

    // Saves the rule; the gateway's answer whatever it says.
    Result<json::Document> postRule(const json::Value& rule);

  private:
    GatewaySession(int64_t id, config::Settings settings);

    int64_t id_;
    config::Settings settings_;
    std::unique_ptr<gateway::TarnClient> client_;
};

}  // namespace tarn::tool
