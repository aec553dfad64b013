// SPDX-License-Identifier: Apache-2.0
#include "rule/document.h"

#include "rule/members.h"

namespace tarn::rule {

namespace {

// Finds, makes room for and replaces the sender list inside a rule's JSON, and tells the rule's
// layout. The getter for edits and the setter both go through criteriaObject, so both may create
// the criteria and both refuse a rule that is not an object. The layout test and the read-only
// lookup check the same members without writing. An edit takes the list, changes it and then
// stores it back.
constexpr std::string_view kCriteria = "belongingCriteria";
constexpr std::string_view kSender = "sender";
constexpr std::string_view kRecipient = "recipient";

// A rule that is not an object would have to be replaced by one to take a sender list, which
// would throw away what the caller holds.
Result<json::Value*> criteriaObject(json::Value& rule, json::Arena& arena) {
    if (!rule.isObject()) return makeError("правило не является JSON-объектом");
    auto* criteria = rule.find(kCriteria);
    if (criteria == nullptr || !criteria->isObject())
        criteria = &rule.set(arena, kCriteria, json::Value::object());
    return criteria;
}

}  // namespace

RuleLayout detectRuleVersion(const json::Value& rule) {
    const auto* criteria = rule.find(kCriteria);
    if (criteria == nullptr || !criteria->isObject()) return RuleLayout::V3;
    // With no recipients there is nothing to tell the layout by, so a missing or empty list counts
    // as v3.
    const auto* recipients = memberList(*criteria, kRecipient);
    if (recipients == nullptr || recipients->empty()) return RuleLayout::V3;
    return hasMember(recipients->elements().front(), "type") ? RuleLayout::Legacy : RuleLayout::V3;
}

Result<json::Value*> getSenderArray(json::Value& rule, json::Arena& arena) {
    const auto criteria = criteriaObject(rule, arena);
    if (!criteria) return std::unexpected(criteria.error());
    return memberList(**criteria, kSender);
}

// Null covers missing criteria as well as a missing list.
const json::Value* findSenderArray(const json::Value& rule) {
    const auto* criteria = rule.find(kCriteria);
    if (criteria == nullptr || !criteria->isObject()) return nullptr;
    return memberList(*criteria, kSender);
}

Status setSenderArray(json::Value& rule, json::Arena& arena, json::Value list) {
    const auto criteria = criteriaObject(rule, arena);
    if (!criteria) return std::unexpected(criteria.error());
    (*criteria)->set(arena, kSender, list);
    return {};
}

}  // namespace tarn::rule
