// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <krb5/krb5.h>

#include <string>

#include "auth/kdc_errors.h"

namespace {

using tarn::auth::kdcErrorText;
using tarn::auth::protocolErrorNumber;

// Checks how KDC error numbers become message text and how libkrb5 codes map back to those
// numbers. The first test compares whole strings, so the number, name, description and optional
// KDC text are all fixed.
TEST(KdcErrors, NameTheCodeAndAddTheKdcText) {
    struct Case {
        uint32_t code;
        std::string eText;
        std::string text;
    };
    // Empty e-text adds no " - " part. The 15-byte text ends in a NUL that the message drops,
    // while the line feed and the escape byte each become "?".
    const Case cases[] = {
        {24, "",
         "KRB Error: (24) KDC_ERR_PREAUTH_FAILED Pre-authentication information was invalid"},
        {6, "", "KRB Error: (6) KDC_ERR_C_PRINCIPAL_UNKNOWN Client not found in Kerberos database"},
        {68, "", "KRB Error: (68) KDC_ERR_WRONG_REALM Reserved for future use"},
        {60, "busy",
         "KRB Error: (60) KRB_ERR_GENERIC Generic error (description in e-text) - busy"},
        {25, std::string("NEEDED_PREAUTH\0", 15),
         "KRB Error: (25) KDC_ERR_PREAUTH_REQUIRED Additional pre-authentication required - "
         "NEEDED_PREAUTH"},
        {7, "line\nbreak\x1b",
         "KRB Error: (7) KDC_ERR_S_PRINCIPAL_UNKNOWN Server not found in "
         "Kerberos database - line?break?"},
        {93, "", "KRB Error: (93) UNKNOWN_CODE Error code not defined in RFC 4120"},
    };
    for (const auto& c : cases) EXPECT_EQ(kdcErrorText(c.code, c.eText), c.text) << c.code;
}

// Zero is a real protocol number, so a code without one has to give nullopt: the last two are a
// library code and a plain errno value.
TEST(KdcErrors, OnlyProtocolCodesHaveANumber) {
    EXPECT_EQ(protocolErrorNumber(KRB5KDC_ERR_PREAUTH_FAILED), 24u);
    EXPECT_EQ(protocolErrorNumber(KRB5KDC_ERR_NONE), 0u);
    EXPECT_EQ(protocolErrorNumber(KRB5KDC_ERR_WRONG_REALM), 68u);
    EXPECT_EQ(protocolErrorNumber(KRB5_KDC_UNREACH), std::nullopt);
    EXPECT_EQ(protocolErrorNumber(ENOENT), std::nullopt);
}

}  // namespace
