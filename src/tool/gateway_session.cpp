// SPDX-License-Identifier: Apache-2.0
#include "tool/gateway_session.h"

#include "config/config.h"
#include "gateway/rule_body.h"
#include "tool/save_answer.h"

namespace tarn::tool {
namespace {

// A step's failure as a person reads it (behind its prefix) and as a program does (its name).
template <class T>
Result<T> prefixed(std::string_view prefix, const char* step, Result<T> result) {
    if (!result) return std::unexpected(atStep(step, wrap(prefix, result.error())));
    return result;
}

}  // namespace

Result<config::Settings> loadSettings(const std::string& configPath) {
    return prefixed("конфиг: ", "config", config::loadConfig(configPath));
}

GatewaySession::GatewaySession(int64_t id, config::Settings settings)
    : id_(id), settings_(std::move(settings)) {}

// Members are destroyed in reverse order of declaration, so client_ goes before the settings_ it
// was made from.
GatewaySession::~GatewaySession() = default;

Result<std::unique_ptr<GatewaySession>> GatewaySession::prepare(const GatewayTarget& target,
                                                                const ClientMaker& makeClient) {
    auto settings = loadSettings(target.configPath);
    if (!settings) return std::unexpected(settings.error());
    // The TLS settings stay local to this call and end with it, unlike the configuration, which
    // moves into the session.
    auto tls = prefixed("tls: ", "tls", http::buildTLSConfig(target.cacert, target.insecure));
    if (!tls) return std::unexpected(tls.error());
    // The session exists before its client so that makeClient receives the settings at their
    // lasting place inside the heap object, not a local about to be moved from. The constructor is
    // private, so std::make_unique could not call it.
    std::unique_ptr<GatewaySession> session(new GatewaySession(target.id, std::move(*settings)));
    auto client = prefixed("клиент: ", "client", makeClient(session->settings_, *tls));
    if (!client) return std::unexpected(client.error());
    session->client_ = std::move(*client);
    return session;
}

Result<std::unique_ptr<GatewaySession>> GatewaySession::open(const GatewayTarget& target,
                                                             const ClientMaker& makeClient) {
    auto session = prepare(target, makeClient);
    if (!session) return session;
    // On a failed login the local session is destroyed on return, and its client with it; the
    // caller gets only the error.
    if (auto login = (*session)->logIn(); !login) return std::unexpected(login.error());
    return session;
}

const std::string& GatewaySession::accountName() const {
    // The returned reference points into settings_, so it is valid only while the session lives.
    if (const auto* keytab = std::get_if<config::KeytabLogin>(&settings_.login))
        return keytab->principal;
    if (const auto* ntlm = std::get_if<config::NtlmAccount>(&settings_.login))
        return ntlm->username;
    // Whatever is neither a keytab nor an NTLM login must be a LocalAccount. A new alternative in
    // the variant needs its own branch above, or std::get throws std::bad_variant_access here.
    return std::get<config::LocalAccount>(settings_.login).username;
}

Status GatewaySession::logIn() { return prefixed("логин: ", "login", client_->Login()); }

Result<json::Document> GatewaySession::fetchRule() {
    auto answer = prefixed("get-rule: ", "get-rule", client_->GetRule(id_));
    if (!answer) return answer;
    // The prefix is empty for a person, but the error still carries the step name get-rule for a
    // program.
    return prefixed("", "get-rule", gateway::takeRule(std::move(*answer)));
}

Result<json::Document> GatewaySession::postRule(const json::Value& rule) {
    return prefixed("edit-rule: ", "edit-rule", client_->EditRule(id_, rule));
}

Result<json::Document> GatewaySession::saveRule(const json::Value& rule) {
    auto answer = postRule(rule);
    // This error already has its prefix and step from postRule; wrapping it again would show the
    // prefix twice.
    if (!answer) return answer;
    // The call succeeded, yet the answer itself may report a refusal, which has no prefix so far
    // and gets the same one as a failed call.
    if (auto saved = refusedSave(answer->root()); !saved)
        return std::unexpected(atStep("edit-rule", wrap("edit-rule: ", saved.error())));
    return answer;
}

}  // namespace tarn::tool
