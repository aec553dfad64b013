// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

struct _profile_t;

namespace tarn::auth {

// The krb5.conf path: KRB5_CONFIG when it is set and not empty, taken whole as one path even
// when it holds ":", else "/etc/krb5.conf".
std::string krb5ConfigPath();

// A krb5.conf loaded from exactly one file, in MIT's profile form.
class Krb5Config {
  public:
    struct _profile_t* profile() const {
        return profile_.get();
    }

    // The realm of a service host from [domain_realm]: the host itself, then its parent domains
    // as ".domain" entries, longest first; `fallback` when nothing matches. Fails only when the
    // profile reader does.
    Result<std::string> hostRealm(std::string_view host, const std::string& fallback) const;

  private:
    friend Result<Krb5Config> loadKrb5Config(const std::string& path);
    struct Release {
        void operator()(struct _profile_t* profile) const;
    };
    std::shared_ptr<struct _profile_t> profile_;
};

// Loads krb5.conf from `path` alone. A file that cannot be read gives "configuration file could
// not be opened: PATH reason", a [realms] setting holding "v4_" gives "v4 configurations are
// not supported", and any other fault the profile reader's own text.
Result<Krb5Config> loadKrb5Config(const std::string& path);

}  // namespace tarn::auth
