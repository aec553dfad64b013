// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/option_checks.h"

namespace tarn::rulecmd {
namespace {

Status checkOwnOptions(Subcommand subcommand, const RuleOptions& options, RuleRun& run) {
    switch (subcommand) {
        case Subcommand::Show:
            if (!options.desc.empty() && !options.feedForm)
                return makeError("--desc у show только вместе с --feed");
            if (options.feedForm && options.json)
                return makeError("--feed и --json взаимоисключающие");
            break;
        case Subcommand::LockPath:
            break;
        case Subcommand::Check: {
            auto address = tool::checkOneAddress(options.email, options.ip);
            if (!address) return std::unexpected(address.error());
            run.address = std::move(*address);
            break;
        }
        case Subcommand::Apply: {
            auto action = tool::checkAction(options.action);
            if (!action) return std::unexpected(action.error());
            run.action = *action;
            break;
        }
        case Subcommand::Sync:
            if (options.desc.empty()) return makeError("--desc обязателен");
            if (options.maxDelete < 0) return makeError("--max-delete не может быть меньше 0");
            break;
        case Subcommand::Restore:
            if (options.file.empty()) return makeError("--file обязателен");
            break;
        case Subcommand::Crowdsec:
            if (options.interval < 1 || options.interval > kMaxInterval)
                return makeError("--interval должен быть от 1 до " + std::to_string(kMaxInterval) +
                                 " секунд");
            if (run.desc.empty()) run.desc = kCrowdsecDesc;
            break;
    }
    return {};
}

}  // namespace

Result<RuleRun> checkRuleOptions(Subcommand subcommand, const RuleOptions& options) {
    RuleRun run{{options.config, options.id, options.cacert, options.insecure},
                rule::EditAction::Add,
                {},
                options.desc,
                options.file,
                options.dryRun,
                options.json,
                options.force,
                options.feedForm,
                options.maxDelete,
                options.allowEmpty,
                options.once,
                options.interval};
    if (auto named = tool::checkRuleNamed(options.config, options.id); !named)
        return std::unexpected(named.error());
    if (auto own = checkOwnOptions(subcommand, options, run); !own)
        return std::unexpected(own.error());
    if (auto choice = tool::checkCertificateChoice(options.cacert, options.insecure); !choice)
        return std::unexpected(choice.error());
    return run;
}

}  // namespace tarn::rulecmd
