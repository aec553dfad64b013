// SPDX-License-Identifier: Apache-2.0
#include "common/openssl_error.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/x509.h>

namespace {

// The oldest entry is the cause; the queue is left empty, so libcurl never reads a stale one.
TEST(OpensslError, NamesTheCallAndTheOldestReasonThenEmptiesTheQueue) {
    ERR_clear_error();
    EXPECT_EQ(tarn::opensslError("X509_STORE_new").message,
              "X509_STORE_new: OpenSSL не назвал причину");

    ERR_raise(ERR_LIB_X509, X509_R_CERT_ALREADY_IN_HASH_TABLE);
    ERR_raise(ERR_LIB_X509, X509_R_WRONG_TYPE);
    EXPECT_EQ(tarn::opensslError("X509_STORE_add_cert").message,
              "X509_STORE_add_cert: cert already in hash table");
    EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
