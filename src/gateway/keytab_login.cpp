// SPDX-License-Identifier: Apache-2.0
#include "gateway/keytab_login.h"

#include "auth/kerberos_client.h"
#include "auth/keytab.h"
#include "auth/krb5_config.h"
#include "auth/principal.h"

namespace tarn::gateway {

// Runs the steps of a keytab login in a chain, each failure ending it at once, and gives out a
// token source only after login() has succeeded. The principal's error is passed on as it is,
// while the others get a prefix naming the step.
Result<std::unique_ptr<auth::TokenSource>> loginWithKeytab(const config::KeytabLogin& login) {
    auto keytab = auth::loadKeytab(login.keytab);
    if (!keytab) {
        return std::unexpected(
            wrap("не удалось загрузить keytab " + login.keytab + ": ", keytab.error()));
    }
    auto principal = auth::splitPrincipal(login.principal);
    if (!principal) return std::unexpected(principal.error());
    auto config = auth::loadKrb5Config(auth::krb5ConfigPath());
    if (!config) return std::unexpected(wrap("не удалось загрузить krb5.conf: ", config.error()));

    auto kerberos = auth::KerberosClient::create(*principal, *keytab, *config);
    if (!kerberos) return std::unexpected(wrap("kerberos login не удался: ", kerberos.error()));
    if (auto loggedIn = (*kerberos)->login(); !loggedIn)
        return std::unexpected(wrap("kerberos login не удался: ", loggedIn.error()));
    // Hands the client's ownership to the caller as a TokenSource; on a failed login it is
    // destroyed here instead.
    return std::unique_ptr<auth::TokenSource>(std::move(*kerberos));
}

}  // namespace tarn::gateway
