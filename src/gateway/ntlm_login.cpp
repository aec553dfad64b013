// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_account.h"
#include "auth/ntlm_transport.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

// The login's own HTTP client, over the NTLM transport that holds the account, shares the
// cookie store: the handshake runs for this request alone, and the session cookies of its final
// answer carry the login. Every other request of the run goes over the wire as it is.
Status TarnClient::loginNtlm(const config::NtlmAccount& ntlm) {
    auto request = newRequest("GET", baseURL + "/web/api/get-session-info");
    if (!request) return std::unexpected(request.error());
    // The account goes to the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    authHeaders(*request);

    auth::NtlmTransport handshake(*wire, auth::ntlmAccount(ntlm.username, ntlm.password.view()),
                                  baseURL);
    http::Client loginClient(handshake, jar);
    auto response = loginClient.send(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-session-info (ntlm): неожиданный статус " +
                         std::to_string(response->status));
    return {};
}

}  // namespace tarn::gateway
