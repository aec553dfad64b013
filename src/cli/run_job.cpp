// SPDX-License-Identifier: Apache-2.0
#include "cli/run_job.h"

#include "rule/batch_edit.h"

namespace tarn::cli {
namespace {

// The edit of one address is the batch edit of a feed that holds only it.
Status editRule(json::Document& rule, const Job& job, std::ostream& warnings) {
    const rule::Address feed[] = {job.address};
    auto edited = rule::editSenders(rule.root(), rule.arena(), job.action, job.desc, job.descFlag(),
                                    feed, warnings);
    if (!edited) return std::unexpected(wrap("изменение правила: ", edited.error()));
    return {};
}

}  // namespace

Result<json::Document> runJob(const Job& job, std::ostream& warnings,
                              const tool::ClientMaker& makeClient) {
    auto session = tool::GatewaySession::open(job.target, makeClient);
    if (!session) return std::unexpected(session.error());
    auto rule = (*session)->fetchRule();
    if (!rule) return std::unexpected(rule.error());
    if (auto edited = editRule(*rule, job, warnings); !edited)
        return std::unexpected(edited.error());
    return (*session)->postRule(rule->root());
}

}  // namespace tarn::cli
