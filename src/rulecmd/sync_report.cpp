// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/sync_report.h"

#include <algorithm>
#include <string>

#include "common/iso_date.h"
#include "rule/end_marker.h"
#include "rulecmd/apply_report.h"
#include "rulecmd/feed_notes.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {
namespace {

using rule::EditOutcome;

// False when there is no list of moves or it is shorter than the feed: a sync without an end date
// gives an empty list, so each index has to be checked.
bool movedAt(const SyncReport& report, size_t n) {
    return report.moved != nullptr && n < report.moved->size() && (*report.moved)[n];
}

// Whether feed position `n` has that outcome; a moved address has neither.
bool isOf(const SyncReport& report, size_t n, EditOutcome wanted) {
    return report.outcomes[n] == wanted && !movedAt(report, n);
}

// Goes through isOf, so a moved address is not counted as added or kept as well, and the numbers
// in the summary don't overlap.
size_t countOf(const SyncReport& report, EditOutcome wanted) {
    size_t count = 0;
    for (size_t n = 0; n < report.outcomes.size(); ++n) count += isOf(report, n, wanted) ? 1 : 0;
    return count;
}

// Builds the counts first and then one ending for how the run finished. With 3 added, 1 removed, 5
// kept and two attempts at saving, a run without an end date gives "итого: добавлено 3, удалено 1,
// оставлено 5; правило сохранено (сохранений: 2)".
std::string summary(const SyncReport& report) {
    const auto added = std::to_string(countOf(report, EditOutcome::Added));
    const auto removed = std::to_string(report.removal->addresses.size());
    const auto kept = std::to_string(countOf(report, EditOutcome::AlreadyPresent));
    std::string text =
        report.dryRun ? "итого: будет добавлено " + added : "итого: добавлено " + added;
    // Shown whenever an end date was given, even as 0, so the reader sees that moves were
    // considered.
    if (report.until) {
        const auto moved =
            std::to_string(report.moved ? std::ranges::count(*report.moved, true) : 0);
        text += (report.dryRun ? ", будет перенесено " : ", перенесено ") + moved;
    }
    text += report.dryRun ? ", будет удалено " : ", удалено ";
    text += removed + ", оставлено " + kept;
    // Asked before `saved`, which is false for a dry run too; the other order would report that
    // the rule did not change.
    if (report.dryRun) return text + "; пробный запуск, правило не сохранено";
    if (!report.saved) return text + "; правило не менялось и не сохранено";
    if (report.attempts > 1)
        return text + "; правило сохранено (сохранений: " + std::to_string(report.attempts) + ")";
    return text + "; правило сохранено";
}

// The strings are borrowed from the feed, so the feed must stay in place until the JSON is
// written. The loop stops at the shorter of the two lists, as it reads both by the same index.
json::Value texts(json::Arena& arena, const SyncReport& report, EditOutcome wanted) {
    auto list = json::Value::array();
    for (size_t n = 0; n < report.outcomes.size() && n < report.feed.size(); ++n)
        if (isOf(report, n, wanted))
            list.append(arena, json::Value::borrowedString(report.feed[n].text));
    return list;
}

// Needs no check against the length of the moves, because movedAt does that.
json::Value movedTexts(json::Arena& arena, const SyncReport& report) {
    auto list = json::Value::array();
    for (size_t n = 0; n < report.feed.size(); ++n)
        if (movedAt(report, n))
            list.append(arena, json::Value::borrowedString(report.feed[n].text));
    return list;
}

}  // namespace

// Writes one line per changed address, grouped as added, moved and removed, then the notes and the
// totals. Kept addresses get no line of their own and appear in the summary as a number.
void writeSyncReport(std::ostream& out, const SyncReport& report) {
    const char* addedWord = report.dryRun ? "будет добавлен" : "добавлен";
    const char* removedWord = report.dryRun ? "будет удалён" : "удалён";
    const char* movedWord = report.dryRun ? "будет перенесён" : "перенесён";
    // Measured in display columns, not bytes, because a Cyrillic letter takes two bytes in UTF-8.
    // The words take 8 columns for added and 6 for removed, so the column is 8 wide, or 9 when the
    // word for moved is in use.
    size_t width = std::max(displayWidth(addedWord), displayWidth(removedWord));
    if (report.until) width = std::max(width, displayWidth(movedWord));
    for (size_t n = 0; n < report.outcomes.size() && n < report.feed.size(); ++n)
        if (isOf(report, n, EditOutcome::Added))
            out << padRight(addedWord, width) << "  " << shownText(report.feed[n].text) << '\n';
    for (size_t n = 0; n < report.feed.size(); ++n)
        if (movedAt(report, n))
            out << padRight(movedWord, width) << "  " << shownText(report.feed[n].text) << '\n';
    // These come from the removal, not the feed, because an address that was taken out is one the
    // feed does not hold.
    for (const auto& address : report.removal->addresses)
        out << padRight(removedWord, width) << "  " << shownText(address.text) << '\n';
    // The layout is fixed, as syncFeed refuses a legacy rule before there is an outcome to report.
    if (report.twins != nullptr) writeTwins(out, report.feed, *report.twins, rule::RuleLayout::V3);
    writeRemovedGroups(out, report.removal->groups, report.dryRun);
    // Names the group by the description with its end marker, which is the form the dated group
    // has in the rule.
    if (report.until)
        out << "группа: " << shownText(rule::withEndMarker(report.desc, *report.until)) << '\n';
    out << summary(report) << '\n';
    writeSkippedCount(out, report.skipping);
}

// Writes the whole result as a single JSON line. The arena is declared first and so outlives the
// values built in it, while the borrowed strings rely on the report's data staying alive until
// writeTo returns.
void writeSyncJson(std::ostream& out, const SyncReport& report) {
    json::Arena arena;
    auto removed = json::Value::array();
    for (const auto& address : report.removal->addresses)
        removed.append(arena, json::Value::borrowedString(address.text));
    auto line = json::Value::object();
    line.set(arena, "action", json::Value::borrowedString("sync"));
    line.set(arena, "added", texts(arena, report, EditOutcome::Added));
    // Without a save there is no answer, and the key is still written with a default value, so a
    // reader finds it in each result.
    line.set(arena, "answer", report.answer != nullptr ? *report.answer : json::Value());
    line.set(arena, "attempts", json::Value::integer(report.attempts));
    line.set(arena, "desc", json::Value::borrowedString(report.desc));
    line.set(arena, "groups_removed", removedGroupsJson(arena, report.removal->groups));
    line.set(arena, "id", json::Value::integer(report.id));
    line.set(arena, "kept", texts(arena, report, EditOutcome::AlreadyPresent));
    line.set(arena, "layout", json::Value::borrowedString("v3"));
    line.set(arena, "removed", removed);
    line.set(arena, "saved", json::Value::boolean(report.saved));
    line.set(arena, "settle_ms", json::Value::integer(report.settled.count()));
    // Both keys are left out without an end date, so a reader has to treat them as optional.
    if (report.until) {
        line.set(arena, "moved", movedTexts(arena, report));
        line.set(arena, "until", json::Value::string(arena, isoDateText(*report.until)));
    }
    if (report.twins != nullptr)
        setTwinsJson(line, arena, report.feed, *report.twins, rule::RuleLayout::V3);
    if (report.skipping != nullptr) setSkippedLinesJson(line, arena, *report.skipping);
    // The newline ends the record and is written just when writeTo succeeds, so output that broke
    // off is not closed as a full line.
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
