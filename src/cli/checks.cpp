// SPDX-License-Identifier: Apache-2.0
#include "cli/options.h"

namespace tarn::cli {

Result<Job> checkOptions(const Options& options) {
    if (auto named = tool::checkRuleNamed(options.config, options.id); !named)
        return std::unexpected(named.error());
    auto action = tool::checkAction(options.action);
    if (!action) return std::unexpected(action.error());
    auto address = tool::checkOneAddress(options.email, options.ip);
    if (!address) return std::unexpected(address.error());
    if (auto choice = tool::checkCertificateChoice(options.cacert, options.insecure); !choice)
        return std::unexpected(choice.error());
    return Job{{options.config, options.id, options.cacert, options.insecure},
               *action,
               std::move(*address),
               options.desc};
}

}  // namespace tarn::cli
