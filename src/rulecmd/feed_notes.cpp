// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/feed_notes.h"

#include <string>

#include "rule/target_tables.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {
namespace {

// Reports two things about a feed, each once as text for people and once as JSON members: the
// lines left out, and the added addresses that the rule already lists in another form. The named
// entries come first and a count covers the rest, since the lists may hold fewer entries than were
// found. Element positions are kept from 0 and shown from 1, in both forms.
std::string placeText(const rule::ListedPlace& place, rule::RuleLayout layout) {
    const auto number = std::to_string(place.element + 1);
    if (layout == rule::RuleLayout::Legacy) return "запись " + number;
    return "группа " + number + ", " +
           (place.description ? "описание " + shownText(*place.description) : "без описания");
}

}  // namespace

void writeSkippedLines(std::ostream& out, const Feed& feed) {
    out << "пропущены неверные строки списка (" << feed.invalidCount << "):\n";
    for (const auto& line : feed.invalid) out << invalidLineText(line) << '\n';
    // The comparison also keeps the unsigned subtraction from wrapping. With 1003 lines left out
    // and 1000 named, the note says 3.
    if (feed.invalidCount > feed.invalid.size())
        out << "и ещё неверных строк: " << feed.invalidCount - feed.invalid.size() << '\n';
}

void setSkippedLinesJson(json::Value& line, json::Arena& arena, const Feed& feed) {
    auto list = json::Value::array();
    for (const auto& skipped : feed.invalid) {
        auto item = json::Value::object();
        item.set(arena, "line", json::Value::integer(static_cast<int64_t>(skipped.line)));
        // The strings are borrowed, not copied, so the feed must stay alive and unchanged until
        // the JSON has been written.
        item.set(arena, "reason", json::Value::borrowedString(skipped.reason));
        item.set(arena, "text", json::Value::borrowedString(skipped.text));
        list.append(arena, item);
    }
    line.set(arena, "invalid", list);
    // The total stands beside the list because the list's length stops at the named lines.
    line.set(arena, "invalid_count", json::Value::integer(static_cast<int64_t>(feed.invalidCount)));
}

void writeTwins(std::ostream& out, std::span<const rule::Address> feed,
                const rule::AddressTwins& twins, rule::RuleLayout layout) {
    // feedPosition indexes the span passed in, so it must be the same addresses, in the same
    // order, that the twins were found in.
    for (const auto& twin : twins.named)
        out << "тот же адрес в другой записи: " << shownText(feed[twin.feedPosition].text) << " = "
            << shownText(twin.listed.value) << ", " << placeText(twin.listed, layout) << '\n';
    if (twins.count > twins.named.size())
        out << "и ещё таких записей: " << twins.count - twins.named.size() << '\n';
}

void setTwinsJson(json::Value& line, json::Arena& arena, std::span<const rule::Address> feed,
                  const rule::AddressTwins& twins, rule::RuleLayout layout) {
    if (twins.count == 0) return;
    auto list = json::Value::array();
    for (const auto& twin : twins.named) {
        const auto& address = feed[twin.feedPosition];
        auto item = json::Value::object();
        item.set(arena, "address", json::Value::borrowedString(address.text));
        item.set(arena, "listed", json::Value::borrowedString(twin.listed.value));
        item.set(arena, "position",
                 json::Value::integer(static_cast<int64_t>(twin.listed.element + 1)));
        // A legacy item gets its type from the kind of the added address. In the other layout
        // "desc" is set in each item, with null for a group without a description, so a reader can
        // rely on the key.
        if (layout == rule::RuleLayout::Legacy)
            item.set(arena, "type", json::Value::borrowedString(rule::legacyTypeOf(address.kind)));
        else
            item.set(arena, "desc",
                     twin.listed.description ? json::Value::borrowedString(*twin.listed.description)
                                             : json::Value());
        list.append(arena, item);
    }
    line.set(arena, "equivalent", list);
    line.set(arena, "equivalent_count", json::Value::integer(static_cast<int64_t>(twins.count)));
}

}  // namespace tarn::rulecmd
