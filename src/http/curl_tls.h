#pragma once

#include <curl/curl.h>

#include "common/result.h"
#include "http/tls_config.h"

namespace tarn::http {

// Sets the TLS options of `curl` for `settings`, which must outlive the handle's transfers.
// Fails when this libcurl cannot take a root pool of its own, rather than trusting others.
Status applyTlsSettings(CURL* curl, const TlsSettings& settings);

}  // namespace tarn::http
