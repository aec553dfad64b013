#include "json/json.h"
#include "rulecmd/commands.h"
#include "rulecmd/rule_listing.h"
#include "tool/gateway_session.h"

namespace tarn::rulecmd {

Result<int> runShow(const RuleRun& run, tool::Process& process) {
    auto session = tool::GatewaySession::open(run.target);
    if (!session) return std::unexpected(session.error());
    auto rule = (*session)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    if (run.json) {
        std::string line;
        json::writeTo(line, rule->root());
        line += '\n';
        process.data().write(line.data(), static_cast<std::streamsize>(line.size()));
    } else {
        writeRuleListing(process.results(), run.target.id, rule->root());
    }
    if (auto written = finishOutput(process, false); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
