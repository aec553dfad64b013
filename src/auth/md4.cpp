// SPDX-License-Identifier: Apache-2.0
#include "auth/md4.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

namespace tarn::auth {
namespace {

// MD4 from the legacy provider in a private library context, fetched once per process.
class LegacyMd4 {
  public:
    LegacyMd4() {
        context_ = OSSL_LIB_CTX_new();
        if (context_ != nullptr) provider_ = OSSL_PROVIDER_load(context_, "legacy");
        if (provider_ != nullptr) md_ = EVP_MD_fetch(context_, "MD4", nullptr);
        // A missing provider leaves entries in the thread's error queue, which the TLS code
        // would otherwise find and misread later.
        if (md_ == nullptr) ERR_clear_error();
    }
    ~LegacyMd4() {
        EVP_MD_free(md_);
        if (provider_ != nullptr) OSSL_PROVIDER_unload(provider_);
        OSSL_LIB_CTX_free(context_);
    }
    LegacyMd4(const LegacyMd4&) = delete;
    LegacyMd4& operator=(const LegacyMd4&) = delete;

    const EVP_MD* md() const { return md_; }

  private:
    OSSL_LIB_CTX* context_ = nullptr;
    OSSL_PROVIDER* provider_ = nullptr;
    EVP_MD* md_ = nullptr;
};

}  // namespace

SecretBytes md4(std::string_view data) {
    static const LegacyMd4 legacy;
    if (legacy.md() == nullptr) return md4Portable(data);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, legacy.md(), nullptr) != 1) {
        ERR_clear_error();
        return md4Portable(data);
    }
    SecretBytes hash(std::string_view(reinterpret_cast<const char*>(digest), length));
    wipeBytes(digest, sizeof digest);
    return hash;
}

}  // namespace tarn::auth
