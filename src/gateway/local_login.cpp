// SPDX-License-Identifier: Apache-2.0
#include "gateway/tarn_client.h"

namespace tarn::gateway {
namespace {

// The JSON writer's text of {"password":…,"session_autorenew":false,"username":…}, members in
// its byte order. It is written piecewise into a buffer reserved up front, so the password is
// copied only into the body, which the request wipes; a tree would keep a copy of its own, and
// a growing buffer would leave copies behind in the blocks it gave up.
std::string loginBody(std::string_view user, std::string_view password) {
    constexpr std::string_view head = "{\"password\":";
    constexpr std::string_view middle = ",\"session_autorenew\":false,\"username\":";
    std::string body;
    body.reserve(head.size() + json::maxWrittenStringSize(password.size()) + middle.size() +
                 json::maxWrittenStringSize(user.size()) + 1);
    body += head;
    json::writeStringTo(body, password);
    body += middle;
    json::writeStringTo(body, user);
    body += '}';
    return body;
}

}  // namespace

Status TarnClient::loginLocal(const config::LocalAccount& account) {
    auto request = newRequest("POST", baseURL + "/web/api/user-login");
    if (!request) return std::unexpected(request.error());
    request->body = loginBody(account.username, account.password.view());
    // The password goes to the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("user-login: неожиданный статус " + std::to_string(response->status));
    return {};
}

}  // namespace tarn::gateway
