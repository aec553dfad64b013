// SPDX-License-Identifier: Apache-2.0
#include "http/tls_config.h"

#include <openssl/err.h>
#include <openssl/x509.h>

#include "common/whole_file.h"
#include "http/pem.h"

namespace tarn::http {
namespace {

// A CA file is a few kilobytes; the bound keeps a wrong path (a device, a huge file) harmless.
Result<SecretBytes> readCaFile(const std::string& path) {
    auto content = readWholeFile(path);
    if (content) return std::move(*content);
    if (content.error().tooLarge) return makeError("read " + path + ": файл больше 16 МиБ");
    return makeError(content.error().text(path));
}

// A certificate counts only when the whole block is one well-formed X.509 structure; null
// when it is not.
std::shared_ptr<X509> parseCertificate(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::shared_ptr<X509> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    // The refusal must not linger in OpenSSL's error queue, where libcurl reads TLS failures.
    ERR_clear_error();
    if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) cert.reset();
    return cert;
}

}  // namespace

Result<TlsSettings> buildTLSConfig(const std::string& caFile, bool insecure) {
    TlsSettings settings;
    if (insecure) {
        settings.verify = TlsSettings::Verify::nothing;
        return settings;
    }
    if (caFile.empty()) return settings;
    auto content = readCaFile(caFile);
    if (!content) {
        return makeError("не удалось прочитать --cacert " + caFile + ": " +
                         content.error().message);
    }
    settings.verify = TlsSettings::Verify::pool;
    for (PemBlock& block : decodePemBlocks(content->view())) {
        if (block.type != "CERTIFICATE" || block.hasHeaders) continue;
        if (auto cert = parseCertificate(block.bytes)) {
            settings.parsedCertificates.push_back(std::move(cert));
            settings.trustedCertificates.push_back(std::move(block.bytes));
        }
    }
    if (settings.trustedCertificates.empty()) {
        return makeError("не удалось разобрать сертификат из " + caFile);
    }
    return settings;
}

}  // namespace tarn::http
