// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "auth/md4.h"
#include "auth/ntlm_text.h"
#include "common/openssl_error.h"

namespace tarn::auth {

namespace {

// The digest goes to `out`, which is as secret as the caller wants it; the stack copy is wiped.
template <class Out>
Result<Out> hmacMd5Into(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest,
             &length) == nullptr) {
        return std::unexpected(
            wrap("HMAC-MD5 is not available from OpenSSL: ", opensslError("HMAC")));
    }
    // The length is passed explicitly, since a digest may contain zero bytes; for MD5 it is 16.
    Out out(std::string_view(reinterpret_cast<const char*>(digest), length));
    wipeBytes(digest, sizeof digest);
    return out;
}

}  // namespace

Result<std::string> hmacMd5(std::string_view key, std::string_view data) {
    return hmacMd5Into<std::string>(key, data);
}

Result<SecretBytes> ntowfV2(std::string_view password, std::string_view user,
                            std::string_view domainUtf16) {
    const SecretBytes unicodePassword = utf16leSecret(password);
    const SecretBytes passwordHash = md4(unicodePassword.view());
    // Only the user is upper-cased. The domain enters the hash byte for byte, so the caller must
    // send those same bytes in the message.
    return hmacMd5Into<SecretBytes>(passwordHash.view(),
                                    utf16le(upperCase(user)) + std::string(domainUtf16));
}

Result<std::string> randomBytes(size_t count) {
    std::string bytes(count, '\0');
    // Any result other than 1 is a failure, and the zero-filled string is then dropped instead of
    // being returned as random.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        return std::unexpected(
            wrap("no random bytes for the NTLM client challenge: ", opensslError("RAND_bytes")));
    }
    return bytes;
}

}  // namespace tarn::auth
