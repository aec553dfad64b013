/*
 * Looks one address up in the fetched rule, reports where it is listed and turns the finding into
 * the exit status. Nothing is saved.
 */
#include "rule/listed.h"
#include "rulecmd/check_report.h"
#include "rulecmd/commands.h"
#include "rulecmd/session.h"

namespace tarn::rulecmd {

Result<int> runCheck(const RuleOptions& options, Streams streams) {
    // A non-empty email takes precedence; the ip option is used only when there is none.
    const rule::Address address = options.email.empty()
                                      ? rule::Address{rule::AddressKind::Ip, options.ip}
                                      : rule::Address{rule::AddressKind::Email, options.email};
    auto gateway = connect(options);
    if (!gateway) return std::unexpected(gateway.error());
    auto rule = (*gateway)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    const rule::Listing listing = rule::findListed(rule->root(), address);
    writeCheckReport(streams.out, listing);
    // The output is checked before the status is picked, so a failed write comes back as an error
    // rather than as kDone or kNotListed.
    if (auto written = finishOutput(streams.out, false); !written)
        return std::unexpected(written.error());
    return listing.listed() ? kDone : kNotListed;
}

}  // namespace tarn::rulecmd
