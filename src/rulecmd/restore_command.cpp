// SPDX-License-Identifier: Apache-2.0
#include "json/json.h"
#include "rule/member_diff.h"
#include "rule/sender_diff.h"
#include "rulecmd/commands.h"
#include "rulecmd/difference_report.h"
#include "rulecmd/input_files.h"
#include "rulecmd/run_changes.h"
#include "rulecmd/saving_session.h"

namespace tarn::rulecmd {
namespace {

// JSON numbers arrive in two kinds, and each is compared through its own accessor. A negative id
// is ruled out before the cast to unsigned, where -1 would become 2^64-1 and could match a huge
// value. A string such as "5" is of neither kind, so it matches no id.
bool sameId(const json::Value& value, int64_t id) {
    if (value.kind() == json::Kind::Unsigned)
        return id >= 0 && value.asUnsigned() == static_cast<uint64_t>(id);
    return value.kind() == json::Kind::Integer && value.asInteger() == id;
}

// A backup may name its rule; one of another rule is refused rather than saved over this one.
Status checkBackupId(const json::Value& backup, int64_t id) {
    const auto* member = backup.find("id");
    if (member == nullptr || sameId(*member, id)) return {};
    return makeError("резервная копия другого правила: в ней \"id\" " + json::write(*member) +
                     ", а --id " + std::to_string(id));
}

// A backup without sender and recipient lists is no rule that show --json wrote: saving it
// would empty the rule.
Status checkBackupIsARule(const json::Value& backup, bool force) {
    // --force lifts this check alone; checkBackupId runs before it and takes no such flag, so a
    // backup that names another rule is refused even then.
    const auto* criteria = backup.find("belongingCriteria");
    if (force || (criteria != nullptr && criteria->isObject())) return {};
    return makeError(
        "резервная копия: нет объекта \"belongingCriteria\", это не копия правила (--force "
        "сохранит её всё равно)");
}

}  // namespace

Result<int> runRestore(const RuleRun& run, tool::Process& process) {
    // The file is read and both checks are made before the session is opened, so a wrong backup
    // ends the run before the current rule is fetched.
    auto backup = readBackup(run.file);
    if (!backup) return std::unexpected(atStep("feed", backup.error()));
    if (auto sameRule = checkBackupId(backup->root(), run.target.id); !sameRule)
        return std::unexpected(atStep("feed", sameRule.error()));
    if (auto isRule = checkBackupIsARule(backup->root(), run.force); !isRule)
        return std::unexpected(atStep("feed", isRule.error()));

    auto saving = openSavingSession(run, process);
    if (!saving) return std::unexpected(saving.error());
    auto& store = *saving->store;
    auto current = store.fetchRule();
    if (!current) return std::unexpected(current.error());
    // The current rule is the first argument and the backup the second, so the differences say
    // what the restore will change. They are taken before the save, while the fetched rule still
    // shows the old state.
    const auto senders = rule::senderDifference(current->root(), backup->root());
    const auto members = rule::memberDifference(current->root(), backup->root());
    if (!run.json) writeRestoreDifference(process.results(), senders, members);
    // A dry run has already opened the session and fetched the rule, since the difference needs
    // both. It stops short of saveRule, and the null answer in the JSON stands for the save that
    // did not happen.
    if (run.dryRun) {
        if (run.json) writeRestoreJson(process.data(), run.target.id, senders, members, nullptr);
        if (auto written = finishOutput(process, false); !written)
            return std::unexpected(written.error());
        return kDone;
    }
    // The backup's root is sent whole, not merged with the fetched rule, so edits made since the
    // backup was taken are not carried over.
    auto answer = traced(store, store.saveRule(backup->root()),
                         [&](const json::Document&) { return restoreChange(senders); });
    if (!answer) return std::unexpected(answer.error());
    if (run.json) {
        // With --json the difference was held back above, so that it goes out here together with
        // the gateway's answer.
        writeRestoreJson(process.data(), run.target.id, senders, members, &answer->root());
    } else {
        // The report for people ends with the answer for programs: the lines go out in order.
        process.results().flush();
        if (json::writeTo(process.data(), answer->root())) process.data() << '\n';
    }
    if (auto written = finishOutput(process, true); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
