// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/option_grammar.h"
#include "common/result.h"
#include "rule/address.h"
#include "rule/edit_action.h"

namespace tarn::tool {

// The options that every command of the project reads the same way, with their help texts.
inline constexpr OptionDefinition kConfigOption{
    "config", OptionKind::Text, "Путь до файла конфигурации (права 600, обязателен)"};
inline constexpr OptionDefinition kIdOption{"id", OptionKind::Integer, "ID правила (обязателен)"};
inline constexpr OptionDefinition kActionOption{"action", OptionKind::Text,
                                                "add - добавить, delete - удалить (обязателен)"};
inline constexpr OptionDefinition kCacertOption{"cacert", OptionKind::Text,
                                                "Путь до CA/self-signed сертификата для проверки"};
inline constexpr OptionDefinition kInsecureOption{"insecure", OptionKind::Boolean,
                                                  "Не проверять сертификат (только для отладки)"};

// Which rule of which gateway a run works on, and how the gateway's certificate is checked.
struct GatewayTarget {
    std::string configPath;
    int64_t id = 0;
    std::string cacert;
    bool insecure = false;
};

// The checks that every command makes, each with its one message. A command makes them in this
// order: checkRuleNamed first, its own checks (checkAction, checkOneAddress) next, and
// checkCertificateChoice last.

// --config and --id given.
Status checkRuleNamed(std::string_view configPath, int64_t id);

// --action is "add" or "delete", byte for byte.
Result<rule::EditAction> checkAction(std::string_view text);

// Exactly one of --email and --ip is given: that one is the address, exactly as typed.
Result<rule::Address> checkOneAddress(std::string_view email, std::string_view ip);

// --cacert and --insecure are not both given.
Status checkCertificateChoice(std::string_view cacert, bool insecure);

}  // namespace tarn::tool
