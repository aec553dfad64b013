#include "gateway/tarn_client.h"

#include "auth/ntlm_transport.h"
#include "http/curl_transport.h"
#include "http/url.h"

namespace tarn::gateway {

Result<http::Request> newRequest(std::string method, std::string url) {
    auto parsed = http::parseURL(url);
    if (!parsed) return std::unexpected(parsed.error());
    http::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    return request;
}

Result<std::unique_ptr<TarnClient>> NewTarnClient(const std::string& host,
                                                  const std::string& authType,
                                                  const config::iniSection& authParams,
                                                  const http::TlsSettings& tls) {
    if (authType != "local" && authType != "ntlm" && authType != "kerberos")
        return makeError("неизвестный тип аутентификации: " + authType);
    std::unique_ptr<TarnClient> client(new TarnClient());
    client->baseURL = "https://" + host;
    client->authType = authType;
    client->authParams = authParams;
    client->tlsTransport = std::make_unique<http::CurlTransport>(tls);
    http::Transport* transport = client->tlsTransport.get();
    if (authType == "ntlm") {
        client->authTransport = std::make_unique<auth::NtlmTransport>(*client->tlsTransport);
        transport = client->authTransport.get();
    }
    client->httpClient = std::make_unique<http::Client>(*transport, client->jar);
    return client;
}

std::string TarnClient::param(const std::string& key) const {
    return std::string(secretParam(key).view());
}

const SecretBytes& TarnClient::secretParam(const std::string& key) const {
    static const SecretBytes missing;
    auto it = authParams.find(key);
    return it == authParams.end() ? missing : it->second;
}

Status TarnClient::Login() {
    auto request = newRequest("GET", baseURL + "/web/api/get-auth-info?session_autorenew=false");
    if (!request) return std::unexpected(request.error());
    auto response = httpClient->send(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-auth-info: неожиданный статус " + std::to_string(response->status));
    refreshXsrfToken();

    Status login = authType == "local"  ? loginLocal()
                   : authType == "ntlm" ? loginNtlm()
                                        : loginKerberos();
    if (!login) return login;
    refreshXsrfToken();
    return {};
}

void TarnClient::refreshXsrfToken() {
    auto url = http::parseURL(baseURL);
    if (!url) return;
    // Every cookie is walked in the store's order, so the last match wins.
    for (const auto& cookie : jar.cookies(baseURL + "/"))
        if (cookie.name == "TARN-XSRF-TOKEN") xsrfToken = cookie.value;
}

void TarnClient::authHeaders(http::Request& request) const {
    request.headers.set("Tarn-Xsrf-Token", xsrfToken);
    request.headers.set("Origin", baseURL);
    request.headers.set("Referer", baseURL + "/en_US/");
    request.headers.set("Content-Type", "application/json");
}

Result<http::Response> TarnClient::doRequest(http::Request request) {
    if (spnegoCl) return spnegoCl->send(std::move(request));
    return httpClient->send(std::move(request));
}

}  // namespace tarn::gateway
