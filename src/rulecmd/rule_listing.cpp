// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_listing.h"

#include <map>
#include <string>

#include "rule/document.h"
#include "rule/members.h"
#include "rulecmd/text_columns.h"

namespace tarn::rulecmd {

namespace {

// How much of an element or value that is not what the layout expects is shown.
constexpr size_t kShownJson = 60;
// Legacy types wider than this do not push the value column further out.
constexpr size_t kMaxTypeColumn = 16;

const std::string kEmailLabel = "e-mail";
const std::string kIpLabel = "IP";

class ListingWriter {
  public:
    ListingWriter(std::ostream& out, const json::Value& senders)
        : out_(out), numberWidth_(std::to_string(senders.size()).size()) {}

    void v3(const json::Value& senders) {
        const auto elements = senders.elements();
        for (size_t n = 0; n < elements.size(); ++n) {
            if (isGroup(elements[n])) {
                group(n, elements[n]);
            } else {
                other(n, "прочее", elements[n]);
            }
        }
        line("итого: групп " + std::to_string(groups_) + ", адресов e-mail " +
             std::to_string(emails_) + ", IP-адресов " + std::to_string(ips_) + othersText());
    }

    void legacy(const json::Value& senders) {
        size_t typeWidth = 0;
        const auto elements = senders.elements();
        for (const auto& entry : elements)
            if (entry.isObject()) typeWidth = std::max(typeWidth, displayWidth(typeOf(entry)));
        typeWidth = std::min(typeWidth, kMaxTypeColumn);
        for (size_t n = 0; n < elements.size(); ++n) {
            if (elements[n].isObject()) {
                entry(n, elements[n], typeWidth);
            } else {
                other(n, padRight("прочее", typeWidth), elements[n]);
            }
        }
        std::string types;
        for (const auto& [type, count] : types_) types += ", " + type + " " + std::to_string(count);
        line("итого: записей " + std::to_string(entries_) + types + othersText());
    }

  private:
    // What the edits file addresses under; any other element they only carry along.
    static bool isGroup(const json::Value& element) {
        return rule::hasMember(element, "m") || rule::hasMember(element, "i");
    }

    static std::string typeOf(const json::Value& entry) {
        const auto* type = entry.find("type");
        if (type == nullptr) return "(без типа)";
        if (type->isString()) return shownText(type->text());
        return compactJson(*type, kMaxTypeColumn);
    }

    static std::string valueText(const json::Value& value) {
        if (value.isString()) return shownText(value.text());
        return "[не строка] " + compactJson(value, kShownJson);
    }

    void group(size_t n, const json::Value& group) {
        ++groups_;
        const auto* d = group.find("d");
        std::string description = "без описания";
        if (d != nullptr) description = "описание " + valueText(*d);
        line(number(n) + "  группа, " + description);
        addresses(group, "m", kEmailLabel, emails_);
        addresses(group, "i", kIpLabel, ips_);
    }

    void addresses(const json::Value& group, const std::string& key, const std::string& label,
                   size_t& count) {
        const auto* list = group.find(key);
        if (list == nullptr) return;
        const std::string indent(numberWidth_ + 4, ' ');
        const auto column = padRight(label, kEmailLabel.size()) + "  ";
        if (!list->isArray()) {
            line(indent + column + "[не список] " + compactJson(*list, kShownJson));
            return;
        }
        for (const auto& item : list->elements()) {
            if (item.isString()) ++count;
            line(indent + column + valueText(item));
        }
    }

    void entry(size_t n, const json::Value& entry, size_t typeWidth) {
        ++entries_;
        const auto type = typeOf(entry);
        ++types_[type];
        const auto* value = entry.find("value");
        const std::string shown = value != nullptr ? valueText(*value) : "(без значения)";
        line(number(n) + "  " + padRight(type, typeWidth) + "  " + shown);
    }

    void other(size_t n, const std::string& label, const json::Value& element) {
        ++others_;
        line(number(n) + "  " + label + "  " + compactJson(element, kShownJson));
    }

    std::string othersText() const {
        return others_ == 0 ? "" : ", прочих элементов " + std::to_string(others_);
    }

    std::string number(size_t n) const { return padLeft(std::to_string(n + 1), numberWidth_); }

    void line(const std::string& text) { out_ << text << '\n'; }

    std::ostream& out_;
    size_t numberWidth_;
    size_t groups_ = 0, emails_ = 0, ips_ = 0, entries_ = 0, others_ = 0;
    std::map<std::string, size_t> types_;  // entries by type, in byte order of the type
};

void writeHeader(std::ostream& out, int64_t id, rule::RuleLayout layout, const json::Value& rule) {
    out << "правило " << id << ", формат " << rule::layoutName(layout);
    const auto* name = rule.find("name");
    if (name != nullptr && name->isString()) out << ", имя " << shownText(name->text());
    out << '\n';
}

}  // namespace

void writeRuleListing(std::ostream& out, int64_t id, const json::Value& rule) {
    const auto layout = rule::detectRuleVersion(rule);
    writeHeader(out, id, layout, rule);
    const auto* senders = rule::findSenderArray(rule);
    if (senders == nullptr) {
        out << "списка отправителей нет\n";
        return;
    }
    ListingWriter writer(out, *senders);
    if (layout == rule::RuleLayout::Legacy)
        writer.legacy(*senders);
    else
        writer.v3(*senders);
}

}  // namespace tarn::rulecmd
