// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <memory>

#include "auth/token_source.h"
#include "common/result.h"
#include "config/settings.h"

namespace tarn::gateway {

// The part of the Kerberos login before any authenticated request: from the keytab login to a
// source of Negotiate tokens that holds a ticket-granting ticket.
using KerberosLogin =
    std::function<Result<std::unique_ptr<auth::TokenSource>>(const config::KeytabLogin& login)>;

// Loads the keytab, splits the principal, loads krb5.conf and runs the AS exchange, in this
// order, so a section without keytab and principal is reported by the keytab's message.
Result<std::unique_ptr<auth::TokenSource>> loginWithKeytab(const config::KeytabLogin& login);

}  // namespace tarn::gateway
