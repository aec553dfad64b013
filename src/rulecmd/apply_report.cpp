// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/apply_report.h"

#include <algorithm>
#include <array>

#include "common/iso_date.h"
#include "rule/end_marker.h"
#include "rulecmd/feed_notes.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

using rule::EditOutcome;

// Turns an ApplyReport into lines of text or into one line of JSON. Both forms split the addresses
// with rule::changesRule and take the extended ones from the same vector, so their results agree.
// Position n means the same address in feed, outcomes and extended. The report holds spans and
// pointers and the JSON values borrow much of their text, so the data behind them must live until
// the writer returns.
bool extendedAt(const ApplyReport& report, size_t n) {
    return report.extended != nullptr && n < report.extended->size() && (*report.extended)[n];
}

size_t extendedCount(const ApplyReport& report) {
    return report.extended == nullptr
               ? 0
               : static_cast<size_t>(std::ranges::count(*report.extended, true));
}

const char* outcomeWord(const ApplyReport& report, size_t n) {
    const bool dryRun = report.dryRun;
    // Tested before the outcome, because a moved address also counts as changed and the switch
    // would report it as merely added.
    if (extendedAt(report, n)) return dryRun ? "будет продлён" : "продлён";
    switch (report.outcomes[n]) {
        case EditOutcome::Added:
            return dryRun ? "будет добавлен" : "добавлен";
        case EditOutcome::AlreadyPresent:
            return "уже есть";
        case EditOutcome::Deleted:
            return dryRun ? "будет удалён" : "удалён";
        // Leaves the switch for the final return, which also gives a word for a value that no case
        // names.
        case EditOutcome::NotFound:
            break;
    }
    return "не найден";
}

// The unchanged count is the rest of the outcomes, so the two numbers add up to the total. For a
// saved add with an end, ten outcomes of which seven change the rule and three are extended give
// "итого: добавлено 7 (продлено 3), уже были 3".
std::string countsText(const ApplyReport& report) {
    const auto changed =
        static_cast<size_t>(std::ranges::count_if(report.outcomes, rule::changesRule));
    const auto unchanged = std::to_string(report.outcomes.size() - changed);
    const bool add = report.action == rule::EditAction::Add;
    std::string text = "итого: ";
    if (report.dryRun)
        text += add ? "будет добавлено " : "будет удалено ";
    else
        text += add ? "добавлено " : "удалено ";
    text += std::to_string(changed);
    if (report.until) text += " (продлено " + std::to_string(extendedCount(report)) + ")";
    text += add ? (report.dryRun ? ", уже есть " : ", уже были ") : ", не найдено ";
    return text + unchanged;
}

// The dry run is tested first, since it has saved off as well and would otherwise read as a rule
// that needed no change. One attempt gives the plain text; three give "(сохранений: 3)".
std::string saveText(const ApplyReport& report) {
    if (report.dryRun) return "; пробный запуск, правило не сохранено";
    if (!report.saved) return "; правило не менялось и не сохранено";
    if (report.attempts > 1)
        return "; правило сохранено (сохранений: " + std::to_string(report.attempts) + ")";
    return "; правило сохранено";
}

}  // namespace

void writeRemovedGroups(std::ostream& out, std::span<const rule::RemovedGroup> groups,
                        bool dryRun) {
    for (const auto& group : groups)
        out << (dryRun ? "будет удалена группа " : "удалена группа ") << group.position << ": "
            << (group.desc.empty() ? "без описания" : shownText(group.desc)) << '\n';
}

// The descriptions are borrowed, so the returned value must not be used after the groups are gone.
json::Value removedGroupsJson(json::Arena& arena, std::span<const rule::RemovedGroup> groups) {
    auto list = json::Value::array();
    for (const auto& group : groups) {
        auto item = json::Value::object();
        item.set(arena, "desc", json::Value::borrowedString(group.desc));
        item.set(arena, "position", json::Value::integer(static_cast<int64_t>(group.position)));
        list.append(arena, item);
    }
    return list;
}

void writeSkippedCount(std::ostream& out, const Feed* skipping) {
    if (skipping != nullptr && skipping->invalidCount > 0)
        out << "пропущено неверных строк списка: " << skipping->invalidCount << '\n';
}

void writeApplyReport(std::ostream& out, const ApplyReport& report) {
    // A first pass finds the widest outcome word so that the addresses line up. It measures
    // display width, not bytes: "удалён" has 6 letters but takes 12 bytes in UTF-8.
    size_t width = 0;
    for (size_t n = 0; n < report.outcomes.size(); ++n)
        width = std::max(width, displayWidth(outcomeWord(report, n)));
    // Bounded by both spans, so a feed and outcomes of different lengths are read only as far as
    // both go.
    for (size_t n = 0; n < report.outcomes.size() && n < report.feed.size(); ++n)
        out << padRight(outcomeWord(report, n), width) << "  " << shownText(report.feed[n].text)
            << '\n';
    if (report.twins != nullptr && report.layout)
        writeTwins(out, report.feed, *report.twins, *report.layout);
    writeRemovedGroups(out, report.groupsRemoved, report.dryRun);
    if (report.until)
        out << "группа: " << shownText(rule::withEndMarker(report.desc, *report.until)) << '\n';
    out << countsText(report) << saveText(report) << '\n';
    writeSkippedCount(out, report.skipping);
}

void writeApplyJson(std::ostream& out, const ApplyReport& report) {
    // The addresses are borrowed from the feed, which outlives the line.
    json::Arena arena;
    auto changed = json::Value::array();
    auto unchanged = json::Value::array();
    // The conditional yields a reference to one of the two arrays, so append changes that array
    // and not a copy.
    for (size_t n = 0; n < report.outcomes.size() && n < report.feed.size(); ++n)
        (rule::changesRule(report.outcomes[n]) ? changed : unchanged)
            .append(arena, json::Value::borrowedString(report.feed[n].text));
    auto line = json::Value::object();
    line.set(arena, "action", json::Value::borrowedString(rule::actionText(report.action)));
    // A default Value stands for null here and for the layout, which keeps both keys in the line
    // when there is nothing to report.
    line.set(arena, "answer", report.answer != nullptr ? *report.answer : json::Value());
    line.set(arena, "attempts", json::Value::integer(report.attempts));
    line.set(arena, "changed", changed);
    line.set(arena, "groups_removed", removedGroupsJson(arena, report.groupsRemoved));
    line.set(arena, "id", json::Value::integer(report.id));
    line.set(arena, "layout",
             report.layout ? json::Value::borrowedString(rule::layoutName(*report.layout))
                           : json::Value());
    line.set(arena, "saved", json::Value::boolean(report.saved));
    line.set(arena, "settle_ms", json::Value::integer(report.settled.count()));
    line.set(arena, "unchanged", unchanged);
    if (report.until) {
        auto extended = json::Value::array();
        for (size_t n = 0; n < report.feed.size(); ++n)
            if (extendedAt(report, n))
                extended.append(arena, json::Value::borrowedString(report.feed[n].text));
        line.set(arena, "desc", json::Value::borrowedString(report.desc));
        line.set(arena, "extended", extended);
        // The date text is a temporary, so it is made in the arena; a borrowed string would dangle
        // by the time the line is written.
        line.set(arena, "until", json::Value::string(arena, isoDateText(*report.until)));
    }
    if (report.twins != nullptr && report.layout)
        setTwinsJson(line, arena, report.feed, *report.twins, *report.layout);
    if (report.skipping != nullptr) setSkippedLinesJson(line, arena, *report.skipping);
    // The newline marks a complete line and is left out when the write fails.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
