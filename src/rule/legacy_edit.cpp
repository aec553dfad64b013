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

const std::string kType = "type";
const std::string kValue = "value";

// The address is tested first: it tells most entries apart, so their type is not looked up.
bool isEntry(const nlohmann::json& element, const std::string& type, const std::string& address) {
    return memberAsString(element, kValue) == address && memberAsString(element, kType) == type;
}

Status addEntry(nlohmann::json& rule, nlohmann::json* senders, const std::string& type,
                const std::string& address) {
    if (senders != nullptr &&
        std::ranges::any_of(*senders, [&](const auto& e) { return isEntry(e, type, address); }))
        return {};
    nlohmann::json list = senders != nullptr ? std::move(*senders) : nlohmann::json::array();
    list.push_back(newSenderEntry(type, address));
    return setSenderArray(rule, std::move(list));
}

Status deleteEntry(nlohmann::json& rule, nlohmann::json* senders, const std::string& type,
                   const std::string& address) {
    auto kept = keptSenders(
        senders, [&](const nlohmann::json& element) { return !isEntry(element, type, address); });
    return setSenderArray(rule, std::move(kept));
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

nlohmann::json newSenderEntry(const std::string& type, const std::string& address) {
    nlohmann::json entry = nlohmann::json::object();
    entry[kType] = type;
    entry[kValue] = address;
    return entry;
}

Status modifyRuleLegacy(nlohmann::json& rule, AddressKind kind, const std::string& address,
                        EditAction action, const std::string& /*desc*/, bool descFlag,
                        std::ostream& warnings) {
    if (descFlag) printLegacyDescriptionWarning(warnings);
    const auto senders = getSenderArray(rule);
    if (!senders) return std::unexpected(senders.error());
    const auto& type = legacyTypeOf(kind);
    if (action == EditAction::Add) return addEntry(rule, *senders, type, address);
    return deleteEntry(rule, *senders, type, address);
}

}  // namespace tarn::rule
