// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "json/json.h"
#include "rule/expiry.h"
#include "rule/layout.h"

namespace tarn::rulecmd {

// What an `expire` run did, for its report.
struct ExpireReport {
    int64_t id = 0;
    rule::RuleLayout layout = rule::RuleLayout::V3;
    std::chrono::year_month_day today;
    const rule::Expiry* expiry = nullptr;
    bool dryRun = false;
    bool saved = false;
    int attempts = 0;
    const json::Value* answer = nullptr;  // the answer to the last save, if any
    std::chrono::milliseconds settled{0};
};

// A line per group removed ("удалена группа 3: D [до ДАТА] (срок истёк, адресов: 2)"), a line per
// group whose end does not read ("оставлена группа 5: D (срок не разобран)"), then the summary
// ("итого: удалено групп 1, адресов 2; правило сохранено").
void writeExpireReport(std::ostream& out, const ExpireReport& report);

// One line of JSON: "action" ("expire"), "answer" (null when nothing was saved), "attempts",
// "dry_run", "expired" ([{"addresses","desc","position","until"}], in rule order), "id", "layout",
// "removed" (the addresses that went with the groups), "saved", "settle_ms", "today" (the local
// date the ends were checked against, "YYYY-MM-DD"), "unparsed" ([{"desc","position"}]).
void writeExpireJson(std::ostream& out, const ExpireReport& report);

}  // namespace tarn::rulecmd
