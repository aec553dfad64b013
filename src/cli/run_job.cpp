#include "cli/run_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/fail.h"
#include "config/config.h"
#include "gateway/rule_body.h"
#include "gateway/tarn_client.h"
#include "http/tls_config.h"
#include "json/json.h"
#include "rule/document.h"
#include "rule/legacy_edit.h"
#include "rule/v3_edit.h"

namespace tarn::cli {
namespace {

// The rule is already saved when the answer is printed, so a failed print must not look like
// success to a calling script, and must not look like a failed save either.
void printAnswer(const json::Value& answer) {
    std::string line = json::write(answer) + "\n";
    std::fflush(stdout);
    clearerr(stdout);
    size_t written = std::fwrite(line.data(), 1, line.size(), stdout);
    if (written != line.size() || std::fflush(stdout) != 0) {
        int code = errno;
        fail(std::string("правило сохранено, но ответ шлюза не удалось вывести: ") +
             std::strerror(code));
    }
}

}  // namespace

int runJob(const Options& options) {
    const bool byEmail = !options.email.empty();
    const std::string targetType = byEmail ? "email" : "ip";
    const std::string& address = byEmail ? options.email : options.ip;
    const bool descFlag = !options.desc.empty();

    auto cfg = config::loadConfig(options.config);
    if (!cfg) fail("конфиг: " + cfg.error().message);

    auto tls = http::buildTLSConfig(options.cacert, options.insecure);
    if (!tls) fail("tls: " + tls.error().message);

    auto client = gateway::NewTarnClient(cfg->host, cfg->authType, cfg->authParams, *tls);
    if (!client) fail("клиент: " + client.error().message);

    if (auto login = (*client)->Login(); !login) fail("логин: " + login.error().message);

    auto answer = (*client)->GetRule(options.id);
    if (!answer) fail("get-rule: " + answer.error().message);

    auto rule = gateway::getRuleBody(*answer);
    if (!rule) fail(rule.error().message);

    Status edited = rule::detectRuleVersion(**rule) == "v3"
                        ? rule::modifyRuleV3(**rule, targetType, address, options.action,
                                             options.desc, descFlag)
                        : rule::modifyRuleLegacy(**rule, targetType, address, options.action,
                                                 options.desc, descFlag, std::cout);
    if (!edited) fail("изменение правила: " + edited.error().message);

    auto saved = (*client)->EditRule(options.id, **rule);
    if (!saved) fail("edit-rule: " + saved.error().message);

    printAnswer(*saved);
    json::keepUntilExit(std::move(*answer));
    return 0;
}

}  // namespace tarn::cli
