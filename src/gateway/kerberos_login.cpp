// SPDX-License-Identifier: Apache-2.0
#include "auth/spnego_client.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

// The AS exchange runs before the first authenticated request, so a KDC failure is reported even
// where the gateway would take the session without a token. From here on every request goes
// through the SPNEGO client.
Status TarnClient::loginKerberos(const config::KeytabLogin& keytab) {
    auto tokens = kerberos.login(keytab);
    if (!tokens) return std::unexpected(tokens.error());
    spnegoCl =
        std::make_unique<auth::SpnegoClient>(httpClient, std::move(*tokens), kerberos.lookup);
    sender = spnegoCl.get();

    auto request = newRequest("GET", baseURL + "/web/api/get-session-info");
    if (!request) return std::unexpected(request.error());
    authHeaders(*request);
    // The token is for the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200) {
        return makeError("get-session-info (kerberos): неожиданный статус " +
                         std::to_string(response->status));
    }
    return {};
}

}  // namespace tarn::gateway
