// SPDX-License-Identifier: Apache-2.0
#include "http/curl_tls.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

#include "common/openssl_error.h"
#include "http/curl_option.h"

namespace tarn::http {
namespace {

// Applies the TLS settings to a curl handle: versions 1.2 to 1.3, the certificate and host name
// checks, and for Verify::pool a certificate store of our own. That store is built in a callback
// during the transfer, long after applyTlsSettings has returned, so the hook must outlive the
// handle's transfers. The callback can return only a curl code, so it leaves the full error text
// in the hook.
struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// Every certificate of the pool is an anchor, also one that is not self-signed.
Result<std::unique_ptr<X509_STORE, StoreFree>> poolStore(const TlsSettings& settings) {
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    if (!store) return std::unexpected(opensslError("X509_STORE_new"));
    for (const auto& cert : settings.parsedCertificates) {
        // The store takes its own reference, so the settings keep their certificates for the next
        // connection.
        if (X509_STORE_add_cert(store.get(), cert.get()) != 1)
            return std::unexpected(opensslError("X509_STORE_add_cert"));
    }
    // Without this flag OpenSSL looks for a self-signed root, and an intermediate in the pool
    // could not end the chain.
    if (X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN) != 1)
        return std::unexpected(opensslError("X509_STORE_set_flags"));
    return store;
}

// Called by libcurl for every new connection: the connection trusts exactly the pool.
// Nothing may unwind through libcurl's C frames, so a failed allocation ends the handshake.
CURLcode installPool(CURL*, void* sslContext, void* data) noexcept try {
    auto& hook = *static_cast<TlsHook*>(data);
    auto store = poolStore(hook.settings);
    if (!store) {
        hook.failure =
            "не удалось собрать хранилище сертификатов --cacert: " + store.error().message;
        return CURLE_SSL_CACERT_BADFILE;
    }
    // The context takes ownership and frees its previous store, hence release().
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store->release());
    return CURLE_OK;
} catch (...) {
    return CURLE_OUT_OF_MEMORY;
}

}  // namespace

Status applyTlsSettings(CURL* curl, TlsHook& hook) {
    const bool verify = hook.settings.verify != TlsSettings::Verify::nothing;
    const CurlOption checks[] = {
        {CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                 static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3)},
        {CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L},
        {CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L},
    };
    if (auto set = setOptions(curl, checks); !set) return set;
    // The other modes keep libcurl's own certificate sources.
    if (hook.settings.verify != TlsSettings::Verify::pool) return {};
    // The null paths clear libcurl's default bundle and directory.
    const CurlOption pool[] = {
        {CURLOPT_CAINFO, static_cast<const char*>(nullptr)},
        {CURLOPT_CAPATH, static_cast<const char*>(nullptr)},
        {CURLOPT_SSL_CTX_FUNCTION, installPool},
        {CURLOPT_SSL_CTX_DATA, static_cast<void*>(&hook)},
    };
    // Not every TLS backend of libcurl supports the context callback; the refusal surfaces here,
    // before any connection.
    if (auto set = setOptions(curl, pool); !set) {
        return std::unexpected(
            wrap("libcurl не умеет проверять сертификат по файлу --cacert: ", set.error()));
    }
    return {};
}

}  // namespace tarn::http
