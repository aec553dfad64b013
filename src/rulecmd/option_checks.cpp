// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/option_checks.h"

#include "rule/end_marker.h"

namespace tarn::rulecmd {
namespace {

// --until and the description it is written after.
Status checkUntil(const RuleOptions& options, RuleRun& run) {
    // Sync calls this without looking at --until first, so its absence must count as success;
    // run.until then stays as it was.
    if (options.until.empty()) return {};
    // A marker already in --desc would leave the group's description with two end dates once
    // --until is added.
    if (rule::readEndMarker(options.desc).kind != rule::EndMarker::Kind::None)
        return makeError("в --desc уже есть отметка срока \"[до \": срок задаёт только --until");
    auto until = readEndDate(options.until);
    if (!until) return std::unexpected(until.error());
    run.until = *until;
    return {};
}

// Checks the options that matter to one subcommand and fills in the parts of the run that need
// parsing or a default. It stops at the first problem, and a case that breaks out of the switch
// has passed.
Status checkOwnOptions(Subcommand subcommand, const RuleOptions& options, RuleRun& run) {
    switch (subcommand) {
        case Subcommand::Show:
            if (options.feedForm && options.json)
                return makeError("--feed и --json взаимоисключающие");
            if (options.feedForm && options.summary)
                return makeError("--feed и --summary взаимоисключающие");
            // The whole rule is the backup that restore puts back: a part of it written in the
            // same form would pass for one.
            if (options.json && !options.summary && !options.desc.empty())
                return makeError(
                    "--desc и --json взаимоисключающие: show --json выводит всё правило, "
                    "резервную копию для restore (группы одного описания: --summary --json)");
            break;
        case Subcommand::LockPath:
            break;
        case Subcommand::Check: {
            auto address = tool::checkOneAddress(options.email, options.ip);
            if (!address) return std::unexpected(address.error());
            // The checked address is stored, so later steps need not parse the options again.
            run.address = std::move(*address);
            break;
        }
        case Subcommand::Apply: {
            // The action is read before --until is looked at, because the run starts out as Add
            // and the delete test below needs the real one.
            auto action = tool::checkAction(options.action);
            if (!action) return std::unexpected(action.error());
            run.action = *action;
            // The remaining checks concern only --until, so an apply without it needs no --desc
            // here.
            if (options.until.empty()) break;
            if (run.action == rule::EditAction::Delete)
                return makeError("--until только при --action add: удаление снимает адреса сразу");
            if (options.desc.empty())
                return makeError("--until только вместе с --desc: срок пишется в описание группы");
            return checkUntil(options, run);
        }
        case Subcommand::Sync:
            if (options.desc.empty()) return makeError("--desc обязателен");
            // Zero passes; only negative limits are refused.
            if (options.maxDelete < 0) return makeError("--max-delete не может быть меньше 0");
            // The description is known to be non-empty by now, so the end date has a text to be
            // written into.
            return checkUntil(options, run);
        case Subcommand::Expire:
            if (!options.now.empty()) {
                auto now = readNowDate(options.now);
                if (!now) return std::unexpected(now.error());
                run.now = *now;
            }
            break;
        case Subcommand::Restore:
            // readBackup takes an empty path as standard input, so without this check a forgotten
            // --file would wait for input there. A path of "-" passes and asks for it openly.
            if (options.file.empty()) return makeError("--file обязателен");
            break;
        case Subcommand::Crowdsec:
            // Both ends are allowed, 1 and kMaxInterval.
            if (options.interval < 1 || options.interval > kMaxInterval)
                return makeError("--interval должен быть от 1 до " + std::to_string(kMaxInterval) +
                                 " секунд");
            // The default goes into the run, as the options are read-only here; code after this
            // point must use run.desc.
            if (run.desc.empty()) run.desc = kCrowdsecDesc;
            break;
    }
    return {};
}

}  // namespace

Result<RuleRun> checkRuleOptions(Subcommand subcommand, const RuleOptions& options) {
    // The values are matched to the members of RuleRun by position, so a new member must be added
    // at the same place here; two swapped flags of one type would still compile. Add is only the
    // starting action, replaced when apply reads --action.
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
                options.summary,
                options.backupDir,
                subcommandName(subcommand),
                options.skipInvalid,
                options.once,
                options.interval};
    // The order decides which message a command with several mistakes gets: first the rule's
    // naming, then the subcommand's own options, then the certificate choice.
    if (auto named = tool::checkRuleNamed(options.config, options.id); !named)
        return std::unexpected(named.error());
    // This call also completes the run, so it cannot be treated as a mere check and dropped.
    if (auto own = checkOwnOptions(subcommand, options, run); !own)
        return std::unexpected(own.error());
    if (auto choice = tool::checkCertificateChoice(options.cacert, options.insecure); !choice)
        return std::unexpected(choice.error());
    return run;
}

}  // namespace tarn::rulecmd
