// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "auth/service_target.h"
#include "common/result.h"
#include "config/settings.h"
#include "gateway/keytab_login.h"
#include "http/client.h"
#include "http/cookie_jar.h"
#include "http/request_sender.h"
#include "http/tls_config.h"
#include "http/transport.h"
#include "json/json.h"

namespace tarn::gateway {

// What the Kerberos login takes from outside the client: the AS exchange that yields the token
// source, and the DNS lookup of the gateway's canonical name for the service principal.
struct KerberosSupport {
    KerberosLogin login = loginWithKeytab;
    auth::CanonicalNameLookup lookup = auth::lookupCanonicalName;
};

// The gateway client of one run: its HTTP client and cookie store, the session and the
// anti-forgery token the gateway hands out. Every request goes out through one sender: the
// HTTP client, or after a Kerberos login the SPNEGO client on top of it. The NTLM login alone
// sends its request through a client of its own, over the NTLM transport and the same store.
class TarnClient {
  public:
    // `wire` carries every exchange of the run; the NTLM login puts the NTLM transport on top of
    // it for the login's request.
    TarnClient(const config::Settings& settings, std::unique_ptr<http::Transport> wire,
               KerberosSupport kerberos = {});
    TarnClient(const TarnClient&) = delete;
    TarnClient& operator=(const TarnClient&) = delete;

    Status Login();
    // The get-rule answer, whose text the document keeps.
    Result<json::Document> GetRule(int64_t id);
    // Saves `rule` whole, written as it is sent; the gateway's answer.
    Result<json::Document> EditRule(int64_t id, const json::Value& rule);

  private:
    Status loginLocal(const config::LocalAccount& account);
    Status loginNtlm(const config::NtlmAccount& account);
    Status loginKerberos(const config::KeytabLogin& login);
    void refreshXsrfToken();
    void authHeaders(http::Request& request) const;
    Result<http::Response> doRequest(http::Request request);

    std::string baseURL;
    config::LoginSettings login;
    KerberosSupport kerberos;
    // Declared before what refers to them, so they go last.
    std::unique_ptr<http::Transport> wire;
    http::CookieJar jar;
    http::Client httpClient;
    std::unique_ptr<http::RequestSender> spnegoCl;
    http::RequestSender* sender;  // httpClient, or spnegoCl once the Kerberos login made it
    std::string xsrfToken;
};

// The client of a real run: a libcurl transport with the TLS settings.
Result<std::unique_ptr<TarnClient>> NewTarnClient(const config::Settings& settings,
                                                  const http::TlsSettings& tls);

// Builds a request for an absolute address; an address that does not parse is an error.
Result<http::Request> newRequest(std::string method, std::string url);

}  // namespace tarn::gateway
