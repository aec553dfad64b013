// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <curl/curl.h>

#include <string>

#include "common/result.h"
#include "http/tls_config.h"

namespace tarn::http {

// What a new connection's TLS set-up reads, and why it failed when it did: libcurl reports a
// failed set-up only by a code of its own. It must outlive the handle's transfers.
struct TlsHook {
    const TlsSettings& settings;
    std::string failure;
};

// Sets the TLS options of `curl` for `hook.settings`. Fails when this libcurl refuses one of
// them, for one when it cannot take a root pool of its own, rather than trusting others.
Status applyTlsSettings(CURL* curl, TlsHook& hook);

}  // namespace tarn::http
