#pragma once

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
};

// --insecure wins and verifies nothing; without --cacert the system's roots are used;
// otherwise the CERTIFICATE blocks of the PEM file that parse are the only roots.
Result<TlsSettings> buildTLSConfig(const std::string& caFile, bool insecure);

}  // namespace tarn::http
