#include "gateway/tarn_client.h"

namespace tarn::gateway {

Status TarnClient::loginLocal() {
    json::Value body = json::Value::object();
    body["username"] = param("username");
    body["password"] = param("password");
    body["session_autorenew"] = false;

    auto request = newRequest("POST", baseURL + "/web/api/user-login");
    if (!request) return std::unexpected(request.error());
    request->body = json::write(body);
    // The password goes to the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    authHeaders(*request);

    auto response = httpClient->send(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("user-login: неожиданный статус " + std::to_string(response->status));
    return {};
}

}  // namespace tarn::gateway
