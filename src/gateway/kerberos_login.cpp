#include "auth/kerberos_client.h"
#include "auth/keytab.h"
#include "auth/krb5_config.h"
#include "auth/principal.h"
#include "auth/spnego_client.h"
#include "gateway/tarn_client.h"

namespace tarn::gateway {

Status TarnClient::loginKerberos() {
    const std::string keytabPath = param("keytab");
    // The keytab comes first, so a section without keytab and principal names the keytab.
    auto keytab = auth::loadKeytab(keytabPath);
    if (!keytab) {
        return std::unexpected(
            wrap("не удалось загрузить keytab " + keytabPath + ": ", keytab.error()));
    }
    auto principal = auth::splitPrincipal(param("principal"));
    if (!principal) return std::unexpected(principal.error());
    auto config = auth::loadKrb5Config(auth::krb5ConfigPath());
    if (!config) return std::unexpected(wrap("не удалось загрузить krb5.conf: ", config.error()));

    auto kerberos = auth::KerberosClient::create(*principal, *keytab, *config);
    if (!kerberos) return std::unexpected(wrap("kerberos login не удался: ", kerberos.error()));
    if (auto login = (*kerberos)->login(); !login)
        return std::unexpected(wrap("kerberos login не удался: ", login.error()));

    spnegoCl = std::make_unique<auth::SpnegoClient>(*httpClient, std::move(*kerberos));
    auto request = newRequest("GET", baseURL + "/web/api/get-session-info");
    if (!request) return std::unexpected(request.error());
    authHeaders(*request);
    // The token is for the gateway only: a redirect elsewhere ends the login.
    request->carriesCredentials = true;
    auto response = spnegoCl->send(std::move(*request));
    if (!response) return std::unexpected(response.error());
    if (response->status != 200) {
        return makeError("get-session-info (kerberos): неожиданный статус " +
                         std::to_string(response->status));
    }
    return {};
}

}  // namespace tarn::gateway
