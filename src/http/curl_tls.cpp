#include "http/curl_tls.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace tarn::http {
namespace {

// Called by libcurl for every new connection: the connection trusts exactly the pool.
// Every certificate of the pool is an anchor, also one that is not self-signed. Nothing here
// throws, as nothing may unwind through libcurl's C frames.
CURLcode installPool(CURL*, void* sslContext, void* data) noexcept {
    const auto& settings = *static_cast<const TlsSettings*>(data);
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return CURLE_OUT_OF_MEMORY;
    for (const auto& cert : settings.parsedCertificates) {
        if (X509_STORE_add_cert(store, cert.get()) != 1) {
            X509_STORE_free(store);
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

}  // namespace

Status applyTlsSettings(CURL* curl, const TlsSettings& settings) {
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                         static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    const bool verify = settings.verify != TlsSettings::Verify::nothing;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (settings.verify != TlsSettings::Verify::pool) return {};
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, installPool) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &settings) != CURLE_OK) {
        return makeError("libcurl не умеет проверять сертификат по файлу --cacert");
    }
    return {};
}

}  // namespace tarn::http
