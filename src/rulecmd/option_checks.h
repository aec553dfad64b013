#pragma once

#include <optional>
#include <string>

#include "rulecmd/rule_options.h"

namespace tarn::rulecmd {

// The message of the first check the options of the subcommand fail: --config and --id first,
// then what the subcommand itself needs, then the exclusion of --cacert and --insecure. The
// messages that tarn-block also has are its own, word for word.
std::optional<std::string> checkRuleOptions(Subcommand subcommand, const RuleOptions& options);

}  // namespace tarn::rulecmd
