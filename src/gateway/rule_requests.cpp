// SPDX-License-Identifier: Apache-2.0
#include <memory>

#include "common/body_excerpt.h"
#include "gateway/tarn_client.h"
#include "json/text_stream.h"

namespace tarn::gateway {

namespace {

// The edit-rule body, {"id":N,"rule":...}, written while it is sent: a rule of many megabytes is
// never held as text beside its tree. "id" sorts before "rule", as the writer would order the
// two members anyway.
class RuleUpload : public http::BodyStream {
  public:
    RuleUpload(int64_t id, const json::Value& rule)
        : text_("{\"id\":" + std::to_string(id) + ",\"rule\":", rule, "}") {}

    size_t size() const override { return text_.size(); }
    size_t read(std::span<char> out) override { return text_.read(out); }
    void rewind() override { text_.rewind(); }

  private:
    json::TextStream text_;
};

}  // namespace

Result<json::Document> TarnClient::GetRule(int64_t id) {
    auto request = newRequest("GET", baseURL + "/web/api/get-rule?id=" + std::to_string(id));
    if (!request) return std::unexpected(request.error());
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-rule: неожиданный статус " + std::to_string(response->status));
    return json::readObject(std::move(response->body));
}

Result<json::Document> TarnClient::EditRule(int64_t id, const json::Value& rule) {
    auto request = newRequest("POST", baseURL + "/web/api/edit-rule");
    if (!request) return std::unexpected(request.error());
    // The rule stays unchanged until the request is answered, as the stream needs.
    request->bodyStream = std::make_shared<RuleUpload>(id, rule);
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    // The body may span lines, and the person reading it sees them as lines.
    if (response->status != 200)
        return std::unexpected(Error{"edit-rule: неожиданный статус " +
                                         std::to_string(response->status) + ": " +
                                         bodyExcerpt(response->body),
                                     true});
    return json::readObject(std::move(response->body));
}

}  // namespace tarn::gateway
