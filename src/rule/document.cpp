#include "rule/document.h"

#include "rule/members.h"

namespace tarn::rule {

namespace {

const std::string kCriteria = "belongingCriteria";
const std::string kSender = "sender";
const std::string kRecipient = "recipient";

// A rule that is not an object would have to be replaced by one to take a sender list, which
// would throw away what the caller holds.
Result<nlohmann::json*> criteriaObject(nlohmann::json& rule) {
    if (!rule.is_object()) return makeError("правило не является JSON-объектом");
    auto& criteria = rule[kCriteria];
    if (!criteria.is_object()) criteria = nlohmann::json::object();
    return &criteria;
}

}  // namespace

RuleLayout detectRuleVersion(const nlohmann::json& rule) {
    if (!rule.is_object()) return RuleLayout::V3;
    const auto criteria = rule.find(kCriteria);
    if (criteria == rule.end() || !criteria->is_object()) return RuleLayout::V3;
    const auto recipients = criteria->find(kRecipient);
    if (recipients == criteria->end() || !recipients->is_array() || recipients->empty())
        return RuleLayout::V3;
    return hasMember(recipients->front(), "type") ? RuleLayout::Legacy : RuleLayout::V3;
}

Result<nlohmann::json*> getSenderArray(nlohmann::json& rule) {
    const auto criteria = criteriaObject(rule);
    if (!criteria) return std::unexpected(criteria.error());
    return memberList(**criteria, kSender);
}

const nlohmann::json* findSenderArray(const nlohmann::json& rule) {
    const auto* criteria = findMember(rule, kCriteria);
    if (criteria == nullptr || !criteria->is_object()) return nullptr;
    return memberList(*criteria, kSender);
}

Status setSenderArray(nlohmann::json& rule, nlohmann::json list) {
    const auto criteria = criteriaObject(rule);
    if (!criteria) return std::unexpected(criteria.error());
    (**criteria)[kSender] = std::move(list);
    return {};
}

}  // namespace tarn::rule
