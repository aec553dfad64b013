/*
 * Carries one rule between the gateway and a run. `prepare` gathers the id, the settings and the
 * client in a `State` on the heap, `logIn` opens the session, and the fetch and the save then go
 * through that same client with the same id. A failed step ends the chain at once, and its error
 * gets the prefix of the step.
 */
#include "rulecmd/session.h"

#include "config/config.h"
#include "gateway/rule_body.h"
#include "gateway/tarn_client.h"
#include "http/tls_config.h"

namespace tarn::rulecmd {

struct GatewayRule::State {
    int64_t id = 0;
    config::Settings config;
    std::unique_ptr<gateway::TarnClient> client;
};

GatewayRule::GatewayRule(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because destroying the `unique_ptr` needs the whole `State`, which the header only
// declares.
GatewayRule::~GatewayRule() = default;

Result<std::unique_ptr<GatewayRule>> GatewayRule::prepare(const RuleOptions& options) {
    auto state = std::make_unique<State>();
    state->id = options.id;
    auto config = config::loadConfig(options.config);
    if (!config) return std::unexpected(wrap("конфиг: ", config.error()));
    state->config = std::move(*config);
    auto tls = http::buildTLSConfig(options.cacert, options.insecure);
    if (!tls) return std::unexpected(wrap("tls: ", tls.error()));
    // Built from the settings in the state, not from `config`, which was moved from above.
    auto client = gateway::NewTarnClient(state->config, *tls);
    if (!client) return std::unexpected(wrap("клиент: ", client.error()));
    state->client = std::move(*client);
    // `make_unique` cannot reach the private constructor.
    return std::unique_ptr<GatewayRule>(new GatewayRule(std::move(state)));
}

const std::string& GatewayRule::host() const { return state_->config.host; }

Status GatewayRule::logIn() {
    if (auto login = state_->client->Login(); !login)
        return std::unexpected(wrap("логин: ", login.error()));
    return {};
}

Result<json::Document> GatewayRule::fetchRule() {
    auto answer = state_->client->GetRule(state_->id);
    if (!answer) return std::unexpected(wrap("get-rule: ", answer.error()));
    return gateway::takeRule(std::move(*answer));
}

Result<json::Document> GatewayRule::saveRule(const json::Value& rule) {
    auto answer = state_->client->EditRule(state_->id, rule);
    if (!answer) return std::unexpected(wrap("edit-rule: ", answer.error()));
    return std::move(*answer);
}

Result<std::unique_ptr<GatewayRule>> connect(const RuleOptions& options) {
    auto rule = GatewayRule::prepare(options);
    if (!rule) return rule;
    if (auto login = (*rule)->logIn(); !login) return std::unexpected(login.error());
    return rule;
}

}  // namespace tarn::rulecmd
