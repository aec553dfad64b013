// SPDX-License-Identifier: Apache-2.0
#include "tool/option_checks.h"

namespace tarn::tool {

// Checks option values and turns them into typed results, or into a message for the first problem
// met. The functions share no state and treat an empty text, or a zero id, as an option not given.
Status checkRuleNamed(std::string_view configPath, int64_t id) {
    if (configPath.empty()) return makeError("--config обязателен");
    if (id == 0) return makeError("--id обязателен");
    return {};
}

Result<rule::EditAction> checkAction(std::string_view text) {
    if (text == "add") return rule::EditAction::Add;
    if (text == "delete") return rule::EditAction::Delete;
    return makeError("--action должен быть add или delete");
}

Result<rule::Address> checkOneAddress(std::string_view email, std::string_view ip) {
    // The two are equal when both or neither are given; past this line exactly one has text, so a
    // single test picks the kind. The address's shape is not examined here.
    if (email.empty() == ip.empty()) return makeError("нужно указать ровно один из --email / --ip");
    if (!email.empty()) return rule::Address{rule::AddressKind::Email, std::string(email)};
    return rule::Address{rule::AddressKind::Ip, std::string(ip)};
}

Status checkCertificateChoice(std::string_view cacert, bool insecure) {
    if (!cacert.empty() && insecure) return makeError("--cacert и --insecure взаимоисключающие");
    return {};
}

}  // namespace tarn::tool
