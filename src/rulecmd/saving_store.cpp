// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/saving_store.h"

namespace tarn::rulecmd {

// Stands between a saving subcommand and the gateway: fetches are handed to the backups when there
// are any, and a save goes out after its backup succeeded. Two counters, tried_ and saves_, gather
// what happened since the last trace line, and writing a line clears both.
SavingStore::SavingStore(tool::RuleStore& gateway, TraceOrigin origin,
                         std::unique_ptr<RuleBackups> backups, TraceWriter writeLine)
    : gateway_(&gateway),
      origin_(std::move(origin)),
      backups_(std::move(backups)),
      writeLine_(std::move(writeLine)) {}

Result<json::Document> SavingStore::fetchRule() {
    auto rule = gateway_->fetchRule();
    if (rule && backups_) backups_->fetched(rule->root());
    return rule;
}

Result<json::Document> SavingStore::saveRule(const json::Value& rule) {
    // A failed backup returns before tried_ is set, so the gateway isn't asked to save and this
    // attempt by itself causes no trace line.
    if (backups_) {
        if (auto backedUp = backups_->beforeSave(); !backedUp)
            return std::unexpected(backedUp.error());
    }
    // Set before the call, so a save that the gateway refuses is still traced, while saves_ grows
    // on success alone.
    tried_ = true;
    auto answer = gateway_->saveRule(rule);
    if (answer) ++saves_;
    return answer;
}

void SavingStore::traceChange(const ChangeSummary& change) { trace({saves_, nullptr}, change); }

void SavingStore::traceFailure(const Error& error) {
    // A null step would mark the record as a success, hence the substitute name.
    trace({saves_, error.step != nullptr ? error.step : "unknown"}, {});
}

void SavingStore::trace(const SaveRecord& record, const ChangeSummary& change) {
    if (!tried_) return;
    writeLine_(traceLine(origin_, record, change), record.failedStep != nullptr);
    tried_ = false;
    saves_ = 0;
}

}  // namespace tarn::rulecmd
