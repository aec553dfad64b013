#include "common/base64.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

// The account travels as Basic credentials; the NTLM transport under the client turns them
// into the handshake, and the session cookies of the final answer carry the login. The value
// is built in wiped memory, and the request's header list wipes its copy.
Status TarnClient::loginNtlm(const config::NtlmAccount& ntlm) {
    auto request = newRequest("GET", baseURL + "/web/api/get-session-info");
    if (!request) return std::unexpected(request.error());
    SecretBytes account(ntlm.username);
    account.append(":");
    account.append(ntlm.password.view());
    SecretBytes basic("Basic ");
    basic.append(encodeSecretBase64(account.view()).view());
    request->headers.set("Authorization", basic.view());
    // The account goes to the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    authHeaders(*request);

    auto response = doRequest(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200)
        return makeError("get-session-info (ntlm): неожиданный статус " +
                         std::to_string(response->status));
    return {};
}

}  // namespace tarn::gateway
