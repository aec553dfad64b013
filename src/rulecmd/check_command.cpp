// SPDX-License-Identifier: Apache-2.0
#include "rule/listed.h"
#include "rulecmd/check_report.h"
#include "rulecmd/commands.h"
#include "tool/gateway_session.h"

namespace tarn::rulecmd {

// Fetches the rule through a gateway session, looks the address up in it and writes the answer as
// JSON or as a report for people. Each failing step ends the run with its own error, and nothing
// is saved. The exit status follows listed() alone, so an address that is only inside a listed
// network still ends with kNotListed.
Result<int> runCheck(const RuleRun& run, tool::Process& process) {
    auto session = tool::GatewaySession::open(run.target);
    if (!session) return std::unexpected(session.error());
    auto rule = (*session)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    const rule::Listing listing = rule::findListed(rule->root(), run.address);
    if (run.json) {
        writeCheckJson(process.data(), run.address, run.target.id, listing);
    } else {
        writeCheckReport(process.results(), listing);
    }
    // Checked before the status is picked, so that a failed write comes back as an error and not
    // as an answer about the address.
    if (auto written = finishOutput(process, false); !written)
        return std::unexpected(written.error());
    return listing.listed() ? kDone : kNotListed;
}

}  // namespace tarn::rulecmd
