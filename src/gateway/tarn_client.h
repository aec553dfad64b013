#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "config/config.h"
#include "http/client.h"
#include "http/cookie_jar.h"
#include "http/request_sender.h"
#include "http/tls_config.h"
#include "http/transport.h"
#include "json/json.h"

namespace tarn::gateway {

// The gateway client of one run: its HTTP client and cookie store, the session and the
// anti-forgery token the gateway hands out.
class TarnClient {
  public:
    Status Login();
    Result<json::Value> GetRule(int64_t id);
    Result<json::Value> EditRule(int64_t id, const json::Value& rule);

    void refreshXsrfToken();
    void authHeaders(http::Request& request) const;
    Result<http::Response> doRequest(http::Request request);

  private:
    friend Result<std::unique_ptr<TarnClient>> NewTarnClient(const std::string&, const std::string&,
                                                             const config::iniSection&,
                                                             const http::TlsSettings&);
    TarnClient() = default;

    Status loginLocal();
    Status loginNtlm();
    Status loginKerberos();
    std::string param(const std::string& key) const;
    const SecretBytes& secretParam(const std::string& key) const;  // empty when missing

    std::string baseURL;
    std::string authType;
    config::iniSection authParams;
    std::unique_ptr<http::Transport> tlsTransport;
    std::unique_ptr<http::Transport> authTransport;  // wraps tlsTransport for NTLM
    http::CookieJar jar;
    std::unique_ptr<http::Client> httpClient;
    std::unique_ptr<http::RequestSender> spnegoCl;
    std::string xsrfToken;
    // The buffer of the last get-rule answer, which the edit-rule body is written into: the
    // rule goes back at about the length it came at, so the body neither grows through
    // copies nor needs fresh memory.
    std::string ruleAnswerBuffer;
};

Result<std::unique_ptr<TarnClient>> NewTarnClient(const std::string& host,
                                                  const std::string& authType,
                                                  const config::iniSection& authParams,
                                                  const http::TlsSettings& tls);

// Builds a request for an absolute address; an address that does not parse is an error.
Result<http::Request> newRequest(std::string method, std::string url);

}  // namespace tarn::gateway
