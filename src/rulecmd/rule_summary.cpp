// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_summary.h"

#include <algorithm>
#include <string>

#include "rule/document.h"
#include "rulecmd/sender_counts.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {
namespace {

// How much of a "d" that is no string the row shows.
constexpr size_t kShownJson = 60;

const std::string kPositionLabel = "группа";
const std::string kEmailLabel = "e-mail";
const std::string kIpLabel = "IP";

// Column widths in terminal cells, shared by the heading and the rows so that they line up.
struct Widths {
    size_t position, emails, ips;
};

// Zero counts as one digit, since it prints as "0"; 1500 gives 4.
size_t digits(size_t value) { return std::to_string(value).size(); }

Widths widthsOf(const SenderCounts& counts) {
    // The labels set the least width. They are measured by displayWidth and not by size(), because
    // Cyrillic letters take two bytes each in UTF-8: "группа" is 6 letters but 12 bytes. The
    // numbers are plain ASCII, so digits() is enough for them. A group with 1500 IPs widens the
    // "IP" column from 2 to 4.
    Widths widths{displayWidth(kPositionLabel), displayWidth(kEmailLabel), displayWidth(kIpLabel)};
    for (const auto& group : counts.groups) {
        widths.position = std::max(widths.position, digits(group.position));
        widths.emails = std::max(widths.emails, digits(group.emails));
        widths.ips = std::max(widths.ips, digits(group.ips));
    }
    return widths;
}

void writeGroupRows(TerminalLines& lines, const SenderCounts& counts) {
    // With no groups to show, the heading is left out too, and the totals line follows directly.
    if (counts.groups.empty()) return;
    const auto widths = widthsOf(counts);
    lines.line(padLeft(kPositionLabel, widths.position) + "  " +
               padLeft(kEmailLabel, widths.emails) + "  " + padLeft(kIpLabel, widths.ips));
    for (const auto& group : counts.groups) {
        const auto lead = padLeft(std::to_string(group.position), widths.position) + "  " +
                          padLeft(std::to_string(group.emails), widths.emails) + "  " +
                          padLeft(std::to_string(group.ips), widths.ips) + "  ";
        // The description is the row's value: a long one goes on under its own column.
        const auto* d = group.description;
        // A null pointer means that the group has no description at all. One of another type, a
        // JSON null included, goes to the last branch and is shown as JSON, cut by kShownJson.
        if (d == nullptr)
            lines.line(lead, "без описания");
        else if (d->isString())
            lines.line(lead, "описание " + shownText(d->text()));
        else
            lines.line(lead, "описание [не строка] " + compactJson(*d, kShownJson));
    }
}

json::Value count(size_t value) { return json::Value::integer(static_cast<int64_t>(value)); }

json::Value groupsJson(json::Arena& arena, const SenderCounts& counts) {
    auto groups = json::Value::array();
    for (const auto& group : counts.groups) {
        auto item = json::Value::object();
        const auto* d = group.description;
        // A missing description and one that is no string both become null here; only the text
        // form tells them apart.
        item.set(
            arena, "desc",
            d != nullptr && d->isString() ? json::Value::borrowedString(d->text()) : json::Value());
        item.set(arena, "emails", count(group.emails));
        item.set(arena, "ips", count(group.ips));
        item.set(arena, "position", count(group.position));
        groups.append(arena, item);
    }
    return groups;
}

json::Value totalsJson(json::Arena& arena, const SenderCounts& counts) {
    auto totals = json::Value::object();
    totals.set(arena, "emails", count(counts.emails));
    totals.set(arena, "entries", count(counts.entries));
    totals.set(arena, "groups", count(counts.groups.size()));
    totals.set(arena, "ips", count(counts.ips));
    totals.set(arena, "others", count(counts.others));
    return totals;
}

}  // namespace

// When writeRuleTop gives no sender array, the output ends with what it wrote, without rows or
// totals. Otherwise the rows and the totals come from one count under the same description filter,
// so they agree.
void writeRuleSummary(std::ostream& out, int64_t id, const json::Value& rule,
                      const ListingView& view) {
    TerminalLines lines(out, view.columns);
    const auto layout = rule::detectRuleVersion(rule);
    const auto* senders = writeRuleTop(lines, id, layout, rule);
    if (senders == nullptr) return;
    const auto counts = countSenders(*senders, layout, view.desc);
    writeGroupRows(lines, counts);
    lines.line("итого: ", totalsText(counts, layout));
}

// Unlike the text form, a rule without a sender array still gives a full line, with zero counts
// and an empty "groups", so a reader of the JSON finds the same keys each time.
void writeRuleSummaryJson(std::ostream& out, int64_t id, const json::Value& rule,
                          std::optional<std::string_view> desc) {
    const auto layout = rule::detectRuleVersion(rule);
    const auto* senders = rule::findSenderArray(rule);
    const auto counts = senders != nullptr ? countSenders(*senders, layout, desc) : SenderCounts{};
    // Declared before the values built with it, and kept until the line is written.
    json::Arena arena;
    auto line = json::Value::object();
    line.set(arena, "desc", desc ? json::Value::borrowedString(*desc) : json::Value());
    line.set(arena, "groups", groupsJson(arena, counts));
    line.set(arena, "id", json::Value::integer(id));
    line.set(arena, "layout", json::Value::borrowedString(rule::layoutName(layout)));
    line.set(arena, "totals", totalsJson(arena, counts));
    // The newline marks a complete line, so it is left out when writing the value failed.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
