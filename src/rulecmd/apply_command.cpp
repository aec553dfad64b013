#include <chrono>
#include <random>
#include <thread>

#include "rulecmd/apply_feed.h"
#include "rulecmd/apply_report.h"
#include "rulecmd/commands.h"
#include "rulecmd/input_files.h"
#include "rulecmd/rule_lock.h"
#include "rulecmd/session.h"

namespace tarn::rulecmd {
namespace {

// A random pause before a run saves again, so that two writers that keep meeting drift apart.
void pauseBeforeRetry() {
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> milliseconds(50, 250);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds(random)));
}

void writeReport(std::ostream& out, const RuleOptions& options, const ApplyRequest& request,
                 const ApplyResult& result) {
    const ApplyReport report{
        request.action, options.id,      result.layout,
        request.feed,   result.outcomes, request.dryRun,
        result.saved,   result.attempts, result.saved ? &result.answer.root() : nullptr};
    if (options.json) {
        writeApplyJson(out, report);
    } else {
        writeApplyReport(out, report);
    }
}

}  // namespace

Result<int> runApply(const RuleOptions& options, Streams streams) {
    // The whole feed is read and checked before anything reaches the gateway.
    auto feed = readFeedInput(options.file);
    if (!feed) return std::unexpected(feed.error());
    if (feed->addresses.empty()) {
        streams.notices << kEmptyFeedNotice << '\n';
        return kDone;
    }
    auto gateway = GatewayRule::prepare(options);
    if (!gateway) return std::unexpected(gateway.error());
    // Held until the process ends. A dry run saves nothing, so it need not wait for anyone.
    const auto lock =
        options.dryRun ? std::nullopt : lockRule((*gateway)->host(), options.id, streams.notices);
    if (auto login = (*gateway)->logIn(); !login) return std::unexpected(login.error());

    ApplyRequest request;
    request.action = options.action == "add" ? rule::EditAction::Add : rule::EditAction::Delete;
    request.desc = options.desc;
    request.descFlag = !options.desc.empty();
    request.feed = feed->addresses;
    request.dryRun = options.dryRun;
    auto result = applyFeed(**gateway, request, streams.notices, pauseBeforeRetry);
    if (!result) return std::unexpected(result.error());
    writeReport(streams.out, options, request, *result);
    if (auto written = finishOutput(streams.out, result->saved); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
