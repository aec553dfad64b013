// SPDX-License-Identifier: Apache-2.0
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "common/quote.h"
#include "json/json.h"
#include "rule/document.h"
#include "rule/sender_diff.h"
#include "rulecmd/commands.h"
#include "rulecmd/feed.h"
#include "rulecmd/rule_listing.h"
#include "rulecmd/rule_summary.h"
#include "rulecmd/terminal_width.h"
#include "tool/gateway_session.h"

namespace tarn::rulecmd {
namespace {

// Addresses named in the refusal of a rule that cannot be written as a feed; the rest are counted.
constexpr size_t kMaxNamedAddresses = 20;

// Every address must come back from the feed as itself, or a sync of the feed would take it out
// of the rule: when one cannot, nothing is written.
Status checkFeedLines(const std::vector<rule::Address>& addresses) {
    std::string named;
    size_t count = 0;
    for (const auto& address : addresses) {
        const auto problem = feedLineProblem(address);
        if (!problem) continue;
        if (count++ < kMaxNamedAddresses)
            named += (named.empty() ? "" : ", ") + quote(address.text) + " (" + *problem + ")";
    }
    if (count == 0) return {};
    if (count > kMaxNamedAddresses) named += " и ещё " + std::to_string(count - kMaxNamedAddresses);
    return makeError("адреса правила не записать списком (" + std::to_string(count) +
                     "): " + named);
}

// A legacy rule has no groups for --desc to name.
Status checkGroupsNamed(const RuleRun& run, const json::Value& rule) {
    if (!run.desc.empty() && rule::detectRuleVersion(rule) == rule::RuleLayout::Legacy)
        return makeError("в правиле старого формата нет групп, которые назвал бы --desc");
    return {};
}

Status writeFeedForm(const RuleRun& run, const json::Value& rule, tool::Process& process) {
    const bool scoped = !run.desc.empty();
    if (auto named = checkGroupsNamed(run, rule); !named) return named;
    const auto addresses = rule::senderAddresses(
        rule, scoped ? std::optional<std::string_view>(run.desc) : std::nullopt);
    if (auto lines = checkFeedLines(addresses); !lines) return lines;
    // Each line passed the feed's checks: it holds no control character and is valid UTF-8.
    for (const auto& address : addresses) process.data() << address.text << '\n';
    return {};
}

// The listing and the summary, for a person or (the summary with --json) for a program.
Status writeView(const RuleRun& run, const json::Value& rule, tool::Process& process) {
    if (auto named = checkGroupsNamed(run, rule); !named) return named;
    const auto desc = run.desc.empty() ? std::nullopt : std::optional<std::string_view>(run.desc);
    if (run.summary && run.json) {
        writeRuleSummaryJson(process.data(), run.target.id, rule, desc);
        return {};
    }
    const ListingView view{desc, terminalWidth(STDOUT_FILENO, std::getenv("COLUMNS"))};
    if (run.summary)
        writeRuleSummary(process.results(), run.target.id, rule, view);
    else
        writeRuleListing(process.results(), run.target.id, rule, view);
    return {};
}

}  // namespace

Result<int> runShow(const RuleRun& run, tool::Process& process) {
    auto session = tool::GatewaySession::open(run.target);
    if (!session) return std::unexpected(session.error());
    auto rule = (*session)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    if (run.feedForm) {
        if (auto written = writeFeedForm(run, rule->root(), process); !written)
            return std::unexpected(atStep("feed", written.error()));
    } else if (run.json && !run.summary) {
        // Written a step at a time: the escaped text of a large rule can be many times its size.
        if (json::writeTo(process.data(), rule->root())) process.data() << '\n';
    } else if (auto written = writeView(run, rule->root(), process); !written) {
        return std::unexpected(atStep("options", written.error()));
    }
    if (auto written = finishOutput(process, false); !written)
        return std::unexpected(written.error());
    return kDone;
}

}  // namespace tarn::rulecmd
