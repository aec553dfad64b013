// SPDX-License-Identifier: Apache-2.0
#include "gateway/tarn_client.h"

#include <variant>

#include "http/curl_transport.h"
#include "http/url.h"

namespace tarn::gateway {

// Signs the client in to the gateway and keeps its anti-forgery token current. Login first sends a
// GET, whose cookies the HTTP client puts into the jar, then runs the login that fits the
// configured account. The token is copied from the jar into xsrfToken before and after that step,
// and authHeaders puts the copy into a request.
Result<http::Request> newRequest(std::string method, std::string url) {
    auto parsed = http::parseURL(url);
    if (!parsed) return std::unexpected(parsed.error());
    http::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    return request;
}

TarnClient::TarnClient(const config::Settings& settings, std::unique_ptr<http::Transport> transport,
                       KerberosSupport kerberosSupport)
    : baseURL("https://" + settings.host),
      login(settings.login),
      kerberos(std::move(kerberosSupport)),
      wire(std::move(transport)),
      httpClient(*wire, jar),
      sender(&httpClient) {}

Result<std::unique_ptr<TarnClient>> NewTarnClient(const config::Settings& settings,
                                                  const http::TlsSettings& tls) {
    return std::make_unique<TarnClient>(settings, std::make_unique<http::CurlTransport>(tls));
}

Status TarnClient::Login() {
    auto request = newRequest("GET", baseURL + "/web/api/get-auth-info?session_autorenew=false");
    if (!request) return std::unexpected(request.error());
    auto response = sender->send(std::move(*request));
    if (!response) return std::unexpected(response.error());
    // send reports only failures below the HTTP status, so an answer such as 500 arrives here as a
    // success.
    if (response->status != 200)
        return makeError("get-auth-info: неожиданный статус " + std::to_string(response->status));
    refreshXsrfToken();

    struct LoginBySettings {
        TarnClient& client;
        Status operator()(const config::LocalAccount& a) { return client.loginLocal(a); }
        Status operator()(const config::NtlmAccount& a) { return client.loginNtlm(a); }
        Status operator()(const config::KeytabLogin& k) { return client.loginKerberos(k); }
    };
    // Each alternative of the settings needs its own overload, or the visit does not compile.
    if (auto loggedIn = std::visit(LoginBySettings{*this}, login); !loggedIn) return loggedIn;
    // The login's answers may have set a new token cookie; without one the earlier value stays.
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
    return sender->send(std::move(request));
}

}  // namespace tarn::gateway
