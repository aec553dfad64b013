/*
 * Carries one job from the configuration file to the saved rule, returning at the first step that
 * fails. The rule is fetched, edited in place in memory and sent back. The save is the last call,
 * so a failure in an earlier step returns before the gateway is asked to change the rule.
 */
#include "cli/run_job.h"

#include "config/config.h"
#include "gateway/rule_body.h"
#include "rule/document.h"
#include "rule/legacy_edit.h"
#include "rule/v3_edit.h"

namespace tarn::cli {
namespace {

std::unexpected<Error> failed(std::string_view step, const Error& error) {
    return std::unexpected(wrap(step, error));
}

// The layout is detected from the fetched rule itself, not taken from the job, and whatever is not
// V3 goes the legacy way. Only that way is handed the warnings stream.
Status editRule(json::Value& rule, json::Arena& arena, const Job& job, std::ostream& warnings) {
    const auto& address = job.address;
    if (rule::detectRuleVersion(rule) == rule::RuleLayout::V3)
        return rule::modifyRuleV3(rule, arena, address.kind, address.text, job.action, job.desc,
                                  job.descFlag());
    return rule::modifyRuleLegacy(rule, arena, address.kind, address.text, job.action, job.desc,
                                  job.descFlag(), warnings);
}

}  // namespace

Result<json::Document> runJob(const Job& job, std::ostream& warnings,
                              const ClientMaker& makeClient) {
    auto settings = config::loadConfig(job.configPath);
    if (!settings) return failed("конфиг: ", settings.error());

    auto tls = http::buildTLSConfig(job.cacert, job.insecure);
    if (!tls) return failed("tls: ", tls.error());

    // The maker is a parameter, so a caller can put another client in place of the default; it is
    // called only after the configuration and TLS settings have loaded.
    auto client = makeClient(*settings, *tls);
    if (!client) return failed("клиент: ", client.error());

    if (auto login = (*client)->Login(); !login) return failed("логин: ", login.error());

    auto answer = (*client)->GetRule(job.id);
    if (!answer) return failed("get-rule: ", answer.error());

    auto rule = gateway::getRuleBody(answer->root());
    if (!rule) return std::unexpected(rule.error());

    // The edit works on the rule taken from the answer and uses that answer's arena for new
    // values, so the answer has to stay alive until the save below is done.
    if (auto edited = editRule(**rule, answer->arena(), job, warnings); !edited)
        return failed("изменение правила: ", edited.error());

    auto saved = (*client)->EditRule(job.id, **rule);
    if (!saved) return failed("edit-rule: ", saved.error());
    return saved;
}

}  // namespace tarn::cli
