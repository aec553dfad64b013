/*
 * Checks option values for gaps and conflicts and returns the first problem found, or nothing.
 * checkRuleOptions places the subcommand's own checks between the shared ones, so one message
 * comes out even when several options are wrong.
 */
#include "rulecmd/option_checks.h"

namespace tarn::rulecmd {
namespace {

std::optional<std::string> checkOwnOptions(Subcommand subcommand, const RuleOptions& options) {
    switch (subcommand) {
        case Subcommand::Show:
            break;
        case Subcommand::Check:
            // Equal emptiness catches both cases: neither option given (true == true) and both
            // given (false == false).
            if (options.email.empty() == options.ip.empty())
                return "нужно указать ровно один из --email / --ip";
            break;
        case Subcommand::Apply:
            if (options.action != "add" && options.action != "delete")
                return "--action должен быть add или delete";
            break;
        case Subcommand::Restore:
            if (options.file.empty()) return "--file обязателен";
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkRuleOptions(Subcommand subcommand, const RuleOptions& options) {
    if (options.config.empty()) return "--config обязателен";
    // Zero stands for an id that was not given, so an explicit 0 gets the same message.
    if (options.id == 0) return "--id обязателен";
    if (auto problem = checkOwnOptions(subcommand, options)) return problem;
    if (!options.cacert.empty() && options.insecure)
        return "--cacert и --insecure взаимоисключающие";
    return std::nullopt;
}

}  // namespace tarn::rulecmd
