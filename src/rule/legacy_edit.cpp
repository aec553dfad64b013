#include "rule/legacy_edit.h"

#include <algorithm>

#include "rule/document.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

const char* const kLegacyDescriptionWarning =
    "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется";

namespace {

constexpr std::string_view kType = "type";
constexpr std::string_view kValue = "value";

// The address is tested first: it tells most entries apart, so their type is not looked up.
bool isEntry(const json::Value& element, const std::string& type, const std::string& address) {
    return memberAsString(element, kValue) == address && memberAsString(element, kType) == type;
}

Status addEntry(json::Value& rule, json::Arena& arena, json::Value* senders,
                const std::string& type, const std::string& address) {
    if (senders != nullptr && std::ranges::any_of(senders->elements(), [&](const auto& e) {
            return isEntry(e, type, address);
        }))
        return {};
    auto list = senders != nullptr ? *senders : json::Value::array();
    list.append(arena, newSenderEntry(arena, type, address));
    return setSenderArray(rule, arena, list);
}

Status deleteEntry(json::Value& rule, json::Arena& arena, json::Value* senders,
                   const std::string& type, const std::string& address) {
    auto kept = keptSenders(
        senders, [&](const json::Value& element) { return !isEntry(element, type, address); });
    return setSenderArray(rule, arena, kept);
}

}  // namespace

// The warning is only a notice: a stream that cannot take it must neither stop the edit nor
// keep a failure state that would swallow the answer printed after it. A stream may be set to
// throw on failure, and its buffer may throw on its own.
void printLegacyDescriptionWarning(std::ostream& out) {
    const auto state = out.rdstate();
    try {
        out << kLegacyDescriptionWarning << '\n' << std::flush;
    } catch (...) {
    }
    try {
        out.clear(state);
    } catch (...) {
    }
}

json::Value newSenderEntry(json::Arena& arena, const std::string& type,
                           const std::string& address) {
    auto entry = json::Value::object();
    entry.set(arena, kType, json::Value::string(arena, type));
    entry.set(arena, kValue, json::Value::string(arena, address));
    return entry;
}

Status modifyRuleLegacy(json::Value& rule, json::Arena& arena, AddressKind kind,
                        const std::string& address, EditAction action, const std::string& /*desc*/,
                        bool descFlag, std::ostream& warnings) {
    if (descFlag) printLegacyDescriptionWarning(warnings);
    const auto senders = getSenderArray(rule, arena);
    if (!senders) return std::unexpected(senders.error());
    const auto& type = legacyTypeOf(kind);
    if (action == EditAction::Add) return addEntry(rule, arena, *senders, type, address);
    return deleteEntry(rule, arena, *senders, type, address);
}

}  // namespace tarn::rule
