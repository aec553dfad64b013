/*
 * Logs in, fetches the rule and prints it, either as one line of JSON or as a listing; nothing is
 * saved.
 */
#include "json/json.h"
#include "rulecmd/commands.h"
#include "rulecmd/rule_listing.h"
#include "rulecmd/session.h"

namespace tarn::rulecmd {

Result<int> runShow(const RuleOptions& options, Streams streams) {
    auto gateway = connect(options);
    if (!gateway) return std::unexpected(gateway.error());
    auto rule = (*gateway)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    if (options.json) {
        std::string line;
        json::writeTo(line, rule->root());
        line += '\n';
        streams.out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
        writeRuleListing(streams.out, options.id, rule->root());
    }
    // `false` because nothing was saved: a failed write is then reported as lost output alone.
    if (auto written = finishOutput(streams.out, false); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
