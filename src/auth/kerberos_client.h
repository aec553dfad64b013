// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <krb5/krb5.h>

#include <memory>
#include <string>

#include "auth/keytab.h"
#include "auth/krb5_config.h"
#include "auth/krb5_handles.h"
#include "auth/principal.h"
#include "auth/token_source.h"
#include "common/result.h"

namespace tarn::auth {

// The Kerberos 5 client of a run, on MIT krb5: the principal's keys in a MEMORY keytab, its
// tickets in a MEMORY credential cache, the configuration from one krb5.conf. Nothing of it
// touches the disk.
class KerberosClient : public TokenSource {
  public:
    static Result<std::unique_ptr<KerberosClient>> create(const PrincipalParts& principal,
                                                          const Keytab& keytab,
                                                          const Krb5Config& config);

    // The AS exchange for the ticket-granting ticket of the principal's realm.
    Status login();

    // A NegTokenInit with an AP-REQ for "HTTP/serviceHost"; logs in again first when the
    // ticket-granting ticket has run out.
    Result<std::string> token(const std::string& serviceHost) override;

  private:
    KerberosClient() = default;
    Status addKeys(const Keytab& keytab);
    Status loginWhenExpired();
    Result<CredsHandle> serviceTicket(const std::string& serviceHost);
    Result<std::string> apRequest(const krb5_creds& ticket);
    Error loginError(krb5_error_code code, krb5_init_creds_context request);
    std::string libraryMessage(krb5_error_code code) const;
    Result<PrincipalHandle> principal(const std::string& realm,
                                      const std::vector<std::string>& components,
                                      krb5_int32 nameType) const;

    Krb5Config config_;
    ContextHandle context_;  // declared before everything that is freed through it
    KeytabHandle keytab_;
    CacheHandle cache_;
    PrincipalHandle client_;
    std::string realm_;
    size_t keyCount_ = 0;
    bool loggedIn_ = false;
    krb5_timestamp ticketEnd_ = 0;
};

}  // namespace tarn::auth
