// SPDX-License-Identifier: Apache-2.0
#include "crowdsec/decision.h"

#include "json/json.h"

namespace tarn::crowdsec {
namespace {

// Turns the JSON text of a Local API answer into Decision values and refuses the whole answer at
// the first element that does not fit. Both public readers parse through readAnswer and hand their
// arrays to readList, which calls readDecision for each element. The path to an element is built
// on the way down, so an error can name a spot such as new[3].id. The results own their strings,
// because the parsed document ends with the reader's call.
Error garbled(const std::string& where, const char* what) {
    return Error{"ответ Local API: " + where + " " + what};
}

Result<std::string> textMember(const json::Value& decision, const char* name,
                               const std::string& where) {
    const json::Value* member = decision.find(name);
    // An absent member and one of another type get the same message, for example "new[2].scope не
    // строка".
    if (member == nullptr || !member->isString())
        return std::unexpected(garbled(where + "." + name, "не строка"));
    return std::string(member->text());
}

Result<Decision> readDecision(const json::Value& element, const std::string& where) {
    if (!element.isObject()) return std::unexpected(garbled(where, "не объект"));
    const json::Value* id = element.find("id");
    // The kind is tested before asInteger is called, so a value of another kind never reaches it.
    // An id of 0 passes, -1 is refused.
    if (id == nullptr || id->kind() != json::Kind::Integer || id->asInteger() < 0)
        return std::unexpected(garbled(where + ".id", "не целое число от 0"));
    Decision decision;
    decision.id = id->asInteger();
    auto scope = textMember(element, "scope", where);
    if (!scope) return std::unexpected(scope.error());
    auto type = textMember(element, "type", where);
    if (!type) return std::unexpected(type.error());
    auto value = textMember(element, "value", where);
    if (!value) return std::unexpected(value.error());
    decision.scope = std::move(*scope);
    decision.type = std::move(*type);
    decision.value = std::move(*value);
    return decision;
}

Result<std::vector<Decision>> readList(const json::Value* list, const std::string& where) {
    std::vector<Decision> decisions;
    // A missing member and a JSON null both mean an empty list, not an error.
    if (list == nullptr || list->isNull()) return decisions;
    if (!list->isArray()) return std::unexpected(garbled(where, "не массив и не null"));
    decisions.reserve(list->size());
    size_t n = 0;
    for (const json::Value& element : list->elements()) {
        // The index is raised after its use, so the first element is reported as [0].
        auto decision = readDecision(element, where + "[" + std::to_string(n++) + "]");
        if (!decision) return std::unexpected(decision.error());
        decisions.push_back(std::move(*decision));
    }
    return decisions;
}

Result<json::Document> readAnswer(std::string body) {
    auto document = json::readWhole(std::move(body));
    if (!document) return std::unexpected(wrap("ответ Local API не JSON: ", document.error()));
    return document;
}

}  // namespace

Result<StreamAnswer> readStreamAnswer(std::string body) {
    auto document = readAnswer(std::move(body));
    if (!document) return std::unexpected(document.error());
    const json::Value& root = document->root();
    if (!root.isObject()) return std::unexpected(garbled("поток решений", "не объект"));
    auto added = readList(root.find("new"), "new");
    if (!added) return std::unexpected(added.error());
    auto deleted = readList(root.find("deleted"), "deleted");
    if (!deleted) return std::unexpected(deleted.error());
    // Both lists have the same type and are matched by position, so a swap here would compile:
    // added comes first, as in StreamAnswer.
    return StreamAnswer{std::move(*added), std::move(*deleted)};
}

Result<std::vector<Decision>> readDecisionList(std::string body) {
    auto document = readAnswer(std::move(body));
    if (!document) return std::unexpected(document.error());
    return readList(&document->root(), "решения");
}

}  // namespace tarn::crowdsec
