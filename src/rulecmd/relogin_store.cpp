// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/relogin_store.h"

#include "tool/shown.h"

namespace tarn::rulecmd {

Status ReloginStore::logInAgain(const Error& failure) {
    // One line, whatever the message holds: a quoted answer body keeps no line feed here.
    notices_ << "crowdsec: " << tool::shown(failure.message) << "; вход в шлюз повторяется\n";
    notices_.flush();
    return session_.logIn();
}

Result<json::Document> ReloginStore::fetchRule() {
    auto rule = session_.fetchRule();
    if (rule) return rule;
    if (auto login = logInAgain(rule.error()); !login) return std::unexpected(login.error());
    return session_.fetchRule();
}

Result<json::Document> ReloginStore::saveRule(const json::Value& rule) {
    auto answer = session_.saveRule(rule);
    if (answer) return answer;
    if (auto login = logInAgain(answer.error()); !login) return std::unexpected(login.error());
    return session_.saveRule(rule);
}

}  // namespace tarn::rulecmd
