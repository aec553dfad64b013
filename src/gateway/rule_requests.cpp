#include "common/huge_pages.h"
#include "common/terminal_text.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

namespace {

// Room in the edit-rule body for the envelope and the addresses a run adds.
constexpr size_t kEditRuleSlack = 64 << 10;

}  // namespace

Result<json::Document> TarnClient::GetRule(int64_t id) {
    auto request = newRequest("GET", baseURL + "/web/api/get-rule?id=" + std::to_string(id));
    if (!request) return std::unexpected(request.error());
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-rule: неожиданный статус " + std::to_string(response->status));
    ruleAnswerSize = response->body.size();
    return json::readObject(std::move(response->body));
}

Result<json::Document> TarnClient::EditRule(int64_t id, const json::Value& rule) {
    // Written piecewise so that neither the rule nor its text is copied: "id" sorts before
    // "rule", as the writer would order the two members anyway. The room asked for beyond the
    // answer's length is only address space until an edit that grew the rule writes into it.
    std::string body;
    body.reserve(ruleAnswerSize + ruleAnswerSize / 4 + kEditRuleSlack);
    adviseHugePages(body.data(), body.capacity());
    body.assign("{\"id\":").append(std::to_string(id)).append(",\"rule\":");
    json::writeTo(body, rule);
    body += '}';

    auto request = newRequest("POST", baseURL + "/web/api/edit-rule");
    if (!request) return std::unexpected(request.error());
    request->body = std::move(body);
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    // The body goes to the user's terminal: escape sequences in it must stay inert, and a huge
    // one must not flood the screen.
    if (response->status != 200)
        return makeError("edit-rule: неожиданный статус " + std::to_string(response->status) +
                         ": " + quotedBody(response->body));
    return json::readObject(std::move(response->body));
}

}  // namespace tarn::gateway
