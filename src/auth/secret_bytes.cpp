/*
 * Keeps secret bytes in a buffer that is overwritten before its contents are dropped. The
 * destructor and both assignments go through wipe.
 */
#include "auth/secret_bytes.h"

#include <openssl/crypto.h>

namespace tarn::auth {

SecretBytes::SecretBytes(std::string_view bytes) : bytes_(bytes.begin(), bytes.end()) {}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
    // A moved-from container has no guaranteed contents, so it is emptied explicitly.
    other.bytes_.clear();
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    // Assigning an object to itself would otherwise wipe the source before the copy.
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

SecretBytes::~SecretBytes() { wipe(); }

void SecretBytes::wipe() {
    // Unlike a plain memset, this call is not optimized away.
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    bytes_.clear();
}

}  // namespace tarn::auth
