// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/expire_report.h"

#include <string>

#include "common/iso_date.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {
namespace {

// Words the result of an `expire` run, as lines for a person or as one line of JSON. Both writers
// read the same ExpireReport, whose `expiry` must be set before the call. `summary` closes the
// text form, and groupJson builds the entries of both group lists in the JSON form.
std::string summary(const ExpireReport& report) {
    const auto groups = std::to_string(report.expiry->expired.size());
    const auto addresses = std::to_string(report.expiry->addresses.size());
    std::string text = (report.dryRun ? "итого: будет удалено групп " : "итого: удалено групп ") +
                       groups + ", адресов " + addresses;
    // The dry run is tested first because it saves nothing either, and would otherwise be reported
    // as a rule that did not change.
    if (report.dryRun) return text + "; пробный запуск, правило не сохранено";
    if (!report.saved) return text + "; правило не менялось и не сохранено";
    // The number of saves is shown only when one was not enough: 3 attempts add "(сохранений: 3)".
    if (report.attempts > 1)
        return text + "; правило сохранено (сохранений: " + std::to_string(report.attempts) + ")";
    return text + "; правило сохранено";
}

json::Value groupJson(json::Arena& arena, const rule::DatedGroup& group, bool expired) {
    auto item = json::Value::object();
    item.set(arena, "desc", json::Value::borrowedString(group.desc));
    item.set(arena, "position", json::Value::integer(static_cast<int64_t>(group.position)));
    // A group whose end could not be read has no date to show, so it gets only its description and
    // position.
    if (expired) {
        item.set(arena, "addresses", json::Value::integer(static_cast<int64_t>(group.addresses)));
        // The date text is a temporary, so it goes in through the arena, not as a borrowed string
        // like the description.
        item.set(arena, "until", json::Value::string(arena, isoDateText(group.until)));
    }
    return item;
}

}  // namespace

void writeExpireReport(std::ostream& out, const ExpireReport& report) {
    for (const auto& group : report.expiry->expired)
        out << (report.dryRun ? "будет удалена группа " : "удалена группа ") << group.position
            << ": " << shownText(group.desc) << " (срок истёк, адресов: " << group.addresses
            << ")\n";
    // These groups stay in the rule whether or not the run is dry, so the wording does not depend
    // on it.
    for (const auto& group : report.expiry->unparsed)
        out << "оставлена группа " << group.position << ": " << shownText(group.desc)
            << " (срок не разобран)\n";
    out << summary(report) << '\n';
}

void writeExpireJson(std::ostream& out, const ExpireReport& report) {
    json::Arena arena;
    auto expired = json::Value::array();
    for (const auto& group : report.expiry->expired)
        expired.append(arena, groupJson(arena, group, true));
    auto unparsed = json::Value::array();
    for (const auto& group : report.expiry->unparsed)
        unparsed.append(arena, groupJson(arena, group, false));
    auto line = json::Value::object();
    line.set(arena, "action", json::Value::borrowedString("expire"));
    // With no answer to show, a default Value keeps the key in the line.
    line.set(arena, "answer", report.answer != nullptr ? *report.answer : json::Value());
    line.set(arena, "attempts", json::Value::integer(report.attempts));
    line.set(arena, "dry_run", json::Value::boolean(report.dryRun));
    line.set(arena, "expired", expired);
    line.set(arena, "id", json::Value::integer(report.id));
    line.set(arena, "layout", json::Value::borrowedString(rule::layoutName(report.layout)));
    // Counts addresses, not groups; in a dry run it is the number that would go.
    line.set(arena, "removed",
             json::Value::integer(static_cast<int64_t>(report.expiry->addresses.size())));
    line.set(arena, "saved", json::Value::boolean(report.saved));
    line.set(arena, "settle_ms", json::Value::integer(report.settled.count()));
    line.set(arena, "today", json::Value::string(arena, isoDateText(report.today)));
    line.set(arena, "unparsed", unparsed);
    // The newline is left out when writing the value failed, so a broken line is not ended as if
    // it were whole.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
