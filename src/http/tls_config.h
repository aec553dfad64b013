// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace tarn::http {

// How the gateway's certificate is checked. The transport offers TLS 1.2 and 1.3 only.
struct TlsSettings {
    enum class Verify {
        systemRoots,  // the system's trusted roots; chain and host name verified
        pool,         // exactly `trustedCertificates`; chain and host name verified
        nothing,      // any certificate for any name is accepted
    };
    Verify verify = Verify::systemRoots;
    std::vector<std::string> trustedCertificates;  // DER-encoded, for Verify::pool
    // The same certificates as parsed when the file was read. OpenSSL 3.0 decodes a
    // certificate slowly (it looks up every key decoder anew), so the connection's trust
    // store takes these instead of decoding the DER text a second time.
    std::vector<std::shared_ptr<X509>> parsedCertificates;
};

// --insecure wins and verifies nothing; without --cacert the system's roots are used;
// otherwise the CERTIFICATE blocks of the PEM file that parse are the only roots.
Result<TlsSettings> buildTLSConfig(const std::string& caFile, bool insecure);

}  // namespace tarn::http
