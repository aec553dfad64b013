// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_listing.h"

#include <string>

#include "rule/document.h"
#include "rulecmd/sender_counts.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

// How much of an element or value that is not what the layout expects is shown.
constexpr size_t kShownJson = 60;
// Legacy types wider than this do not push the value column further out.
constexpr size_t kMaxTypeColumn = 16;

// The longer label sets the width of the label column. It is plain ASCII, so its size in bytes, 6,
// is also its width on screen.
const std::string kEmailLabel = "e-mail";
const std::string kIpLabel = "IP";

// Writes the sender list of one rule. The width of the number column comes from the size of the
// whole list, so 120 senders give three columns even when a description narrows what is shown.
class ListingWriter {
  public:
    ListingWriter(TerminalLines& lines, const json::Value& senders)
        : lines_(lines), numberWidth_(std::to_string(senders.size()).size()) {}

    // Numbers are positions in the full list, so the third group keeps number 3 when the first two
    // are filtered out. With a description, elements that are no groups are passed over too, since
    // they carry nothing to match.
    void v3(const json::Value& senders, std::optional<std::string_view> desc) {
        const auto elements = senders.elements();
        for (size_t n = 0; n < elements.size(); ++n) {
            if (groupShown(elements[n], desc)) {
                group(n, elements[n]);
            } else if (!desc && !isSenderGroup(elements[n])) {
                other(n, "прочее", elements[n]);
            }
        }
        // The totals are counted from the list itself under the same description, not gathered by
        // the loop above.
        totals(countSenders(senders, rule::RuleLayout::V3, desc), rule::RuleLayout::V3);
    }

    // Two passes: the first measures the types of the object entries, the second writes the rows.
    // Types 5 and 40 columns wide give a column of 16, so the long one sticks out on its own row
    // and the rest stay aligned.
    void legacy(const json::Value& senders) {
        size_t typeWidth = 0;
        const auto elements = senders.elements();
        for (const auto& entry : elements)
            if (entry.isObject())
                typeWidth = std::max(typeWidth, displayWidth(legacyTypeText(entry)));
        typeWidth = std::min(typeWidth, kMaxTypeColumn);
        for (size_t n = 0; n < elements.size(); ++n) {
            if (elements[n].isObject()) {
                entry(n, elements[n], typeWidth);
            } else {
                other(n, padRight("прочее", typeWidth), elements[n]);
            }
        }
        totals(countSenders(senders, rule::RuleLayout::Legacy, std::nullopt),
               rule::RuleLayout::Legacy);
    }

  private:
    // The mark tells a number 5 from the string "5", which would otherwise look the same in the
    // listing.
    static std::string valueText(const json::Value& value) {
        if (value.isString()) return shownText(value.text());
        return "[не строка] " + compactJson(value, kShownJson);
    }

    // A missing "d" and a "d" that is not a string are told apart: the first is a group without a
    // description, the second is shown with its mark by valueText.
    void group(size_t n, const json::Value& group) {
        const auto* d = group.find("d");
        if (d != nullptr)
            lines_.line(number(n) + "  группа, описание ", valueText(*d));
        else
            lines_.line(number(n) + "  группа, без описания");
        addresses(group, "m", kEmailLabel);
        addresses(group, "i", kIpLabel);
    }

    // A missing list and an empty one both write nothing; a member of another kind gets one marked
    // line, so that a malformed rule is visible.
    void addresses(const json::Value& group, const std::string& key, const std::string& label) {
        const auto* list = group.find(key);
        if (list == nullptr) return;
        // Addresses stand two columns deeper than the group's text. With numbers two wide the
        // group's text starts after 4 columns, the label after 6, and the value after 6 + 6 + 2 =
        // 14.
        const auto lead =
            std::string(numberWidth_ + 4, ' ') + padRight(label, kEmailLabel.size()) + "  ";
        if (!list->isArray()) {
            lines_.line(lead, "[не список] " + compactJson(*list, kShownJson));
            return;
        }
        for (const auto& item : list->elements()) lines_.line(lead, valueText(item));
    }

    // An entry without "value" still gets its row, so the numbering on screen has no gaps.
    void entry(size_t n, const json::Value& entry, size_t typeWidth) {
        const auto* value = entry.find("value");
        const std::string shown = value != nullptr ? valueText(*value) : "(без значения)";
        lines_.line(number(n) + "  " + padRight(legacyTypeText(entry), typeWidth) + "  ", shown);
    }

    void other(size_t n, const std::string& label, const json::Value& element) {
        lines_.line(number(n) + "  " + label + "  ", compactJson(element, kShownJson));
    }

    void totals(const SenderCounts& counts, rule::RuleLayout layout) {
        lines_.line("итого: ", totalsText(counts, layout));
    }

    // Turns the index from 0 into a number from 1: index 8 in a list of 120 becomes 9, padded to
    // three columns.
    std::string number(size_t n) const { return padLeft(std::to_string(n + 1), numberWidth_); }

    TerminalLines& lines_;
    size_t numberWidth_;
};

}  // namespace

// The pointer returned leads into `rule`, so the rule must outlive its use. A "name" that is not a
// string is treated as if it were missing.
const json::Value* writeRuleTop(TerminalLines& lines, int64_t id, rule::RuleLayout layout,
                                const json::Value& rule) {
    const auto lead = "правило " + std::to_string(id) + ", формат " + rule::layoutName(layout);
    const auto* name = rule.find("name");
    if (name != nullptr && name->isString())
        lines.line(lead + ", имя ", shownText(name->text()));
    else
        lines.line(lead);
    const auto* senders = rule::findSenderArray(rule);
    if (senders == nullptr) lines.line("списка отправителей нет");
    return senders;
}

// Null from writeRuleTop ends the listing, as its line has already said that there are no senders.
// The description reaches the v3 branch alone; a legacy rule is listed whole whatever it says.
void writeRuleListing(std::ostream& out, int64_t id, const json::Value& rule,
                      const ListingView& view) {
    TerminalLines lines(out, view.columns);
    const auto layout = rule::detectRuleVersion(rule);
    const auto* senders = writeRuleTop(lines, id, layout, rule);
    if (senders == nullptr) return;
    ListingWriter writer(lines, *senders);
    if (layout == rule::RuleLayout::Legacy)
        writer.legacy(*senders);
    else
        writer.v3(*senders, view.desc);
}

}  // namespace tarn::rulecmd
