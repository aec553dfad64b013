#include "common/terminal_text.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

Result<json::Value> TarnClient::GetRule(int64_t id) {
    auto request = newRequest("GET", baseURL + "/web/api/get-rule?id=" + std::to_string(id));
    if (!request) return std::unexpected(request.error());
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-rule: неожиданный статус " + std::to_string(response->status));
    auto answer = json::readObject(response->body);
    ruleAnswerBuffer = std::move(response->body);
    return answer;
}

Result<json::Value> TarnClient::EditRule(int64_t id, const json::Value& rule) {
    // Written piecewise so that neither the rule nor its text is copied: "id" sorts before
    // "rule", as the writer would order the two members anyway.
    std::string body = std::move(ruleAnswerBuffer);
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
    return json::readObject(response->body);
}

}  // namespace tarn::gateway
