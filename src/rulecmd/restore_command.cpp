/*
 * Replaces a rule with the one in a backup and reports how the sender list changes. The backup is
 * read and its id checked before the gateway session is prepared; then come the lock, the login,
 * the fetch of the current rule, the difference and the save. A dry run takes no lock and stops
 * after the difference.
 */
#include "json/json.h"
#include "rule/sender_diff.h"
#include "rulecmd/commands.h"
#include "rulecmd/difference_report.h"
#include "rulecmd/input_files.h"
#include "rulecmd/rule_lock.h"
#include "rulecmd/session.h"

namespace tarn::rulecmd {
namespace {

bool sameId(const json::Value& value, int64_t id) {
    // Without the sign test, an id of -1 would be cast to 18446744073709551615 and match that
    // unsigned value.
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

}  // namespace

Result<int> runRestore(const RuleOptions& options, Streams streams) {
    auto backup = readBackup(options.file);
    if (!backup) return std::unexpected(backup.error());
    if (auto sameRule = checkBackupId(backup->root(), options.id); !sameRule)
        return std::unexpected(sameRule.error());

    auto gateway = GatewayRule::prepare(options);
    if (!gateway) return std::unexpected(gateway.error());
    // Taken before the fetch, so that reading the current rule and saving the backup fall under
    // one lock. When lockRule returns nothing, the run goes on without it.
    const auto lock =
        options.dryRun ? std::nullopt : lockRule((*gateway)->host(), options.id, streams.notices);
    if (auto login = (*gateway)->logIn(); !login) return std::unexpected(login.error());
    auto current = (*gateway)->fetchRule();
    if (!current) return std::unexpected(current.error());
    writeSenderDifference(streams.out, rule::senderDifference(current->root(), backup->root()));
    if (options.dryRun) {
        if (auto written = finishOutput(streams.out, false); !written)
            return std::unexpected(written.error());
        return kDone;
    }
    // The backup is sent as it is, not merged with the current rule, although the difference shown
    // covers just the senders.
    auto answer = (*gateway)->saveRule(backup->root());
    if (!answer) return std::unexpected(answer.error());
    streams.out << json::write(answer->root()) << '\n';
    if (auto written = finishOutput(streams.out, true); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
