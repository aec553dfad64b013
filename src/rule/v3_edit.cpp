#include "rule/v3_edit.h"

#include <algorithm>

#include "rule/document.h"
#include "rule/filter.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

const std::string kDescription = "d";
const std::string kDefaultDescription = "Added by script";

}  // namespace

nlohmann::json* chooseSenderGroup(nlohmann::json* senders, const std::string& key,
                                  const std::string& desc, bool descFlag) {
    if (senders == nullptr) return nullptr;
    for (auto& group : *senders) {
        if (!hasMember(group, key)) continue;
        if (descFlag && memberAsString(group, kDescription) != desc) continue;
        return &group;
    }
    return nullptr;
}

nlohmann::json newSenderGroup(const std::string& key, const std::string& address,
                              const std::string& desc, bool descFlag) {
    nlohmann::json group = nlohmann::json::object();
    group[kDescription] = descFlag ? desc : kDefaultDescription;
    group[key] = nlohmann::json::array();
    group[key].push_back(address);
    return group;
}

namespace {

bool listsAddress(const nlohmann::json* senders, const std::string& key,
                  const std::string& address) {
    if (senders == nullptr) return false;
    for (const auto& group : *senders) {
        const auto* addresses = memberList(group, key);
        if (addresses == nullptr) continue;
        if (std::ranges::any_of(*addresses,
                                [&](const auto& item) { return isAddress(item, address); }))
            return true;
    }
    return false;
}

Status addAddress(nlohmann::json& rule, nlohmann::json* senders, const std::string& key,
                  const std::string& address, const std::string& desc, bool descFlag) {
    if (listsAddress(senders, key, address)) return {};
    if (auto* group = chooseSenderGroup(senders, key, desc, descFlag)) {
        auto& addresses = (*group)[key];
        if (!addresses.is_array()) addresses = nlohmann::json::array();
        addresses.push_back(address);
        return {};
    }
    nlohmann::json list = senders != nullptr ? std::move(*senders) : nlohmann::json::array();
    list.push_back(newSenderGroup(key, address, desc, descFlag));
    return setSenderArray(rule, std::move(list));
}

// Removes every string equal to the address; other items keep their order.
void removeAddress(nlohmann::json& addresses, const std::string& address) {
    auto& items = addresses.get_ref<nlohmann::json::array_t&>();
    std::erase_if(items, [&](const auto& item) { return isAddress(item, address); });
}

AddressKind otherKind(AddressKind kind) {
    return kind == AddressKind::Email ? AddressKind::Ip : AddressKind::Email;
}

// Whether the group stays in the sender list after its list of the kind was filtered.
// A group left without addresses of the edited kind goes, unless it still lists addresses of
// the other kind: those must not be lost, so the group stays without the emptied member.
bool keepGroup(nlohmann::json& group, const nlohmann::json& addresses, AddressKind kind) {
    if (!addresses.empty()) return true;
    const auto* others = memberList(group, v3KeyOf(otherKind(kind)));
    if (others == nullptr || others->empty()) return false;
    group.erase(v3KeyOf(kind));
    return true;
}

Status deleteAddress(nlohmann::json& rule, nlohmann::json* senders, AddressKind kind,
                     const std::string& address) {
    const auto& key = v3KeyOf(kind);
    auto kept = keptSenders(senders, [&](nlohmann::json& element) {
        auto* addresses = memberList(element, key);
        if (addresses == nullptr) return true;
        removeAddress(*addresses, address);
        return keepGroup(element, *addresses, kind);
    });
    return setSenderArray(rule, std::move(kept));
}

}  // namespace

Status modifyRuleV3(nlohmann::json& rule, AddressKind kind, const std::string& address,
                    EditAction action, const std::string& desc, bool descFlag) {
    const auto senders = getSenderArray(rule);
    if (!senders) return std::unexpected(senders.error());
    if (action == EditAction::Add)
        return addAddress(rule, *senders, v3KeyOf(kind), address, desc, descFlag);
    return deleteAddress(rule, *senders, kind, address);
}

}  // namespace tarn::rule
