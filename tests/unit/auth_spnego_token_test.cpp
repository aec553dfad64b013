// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "auth/spnego_token.h"
#include "hex_bytes.h"

namespace {

using namespace std::string_literals;
using tarn::auth::derElement;

TEST(SpnegoToken, DerLengthsUseTheShortFormUpTo127) {
    struct Case {
        size_t length;
        std::string header;
    };
    const Case cases[] = {
        {0, "0400"},     {1, "0401"},       {127, "047f"},       {128, "048180"},
        {255, "0481ff"}, {256, "04820100"}, {65535, "0482ffff"}, {65536, "0483010000"},
    };
    for (const auto& c : cases) {
        const std::string element = derElement(0x04, std::string(c.length, 'x'));
        // A header takes half as many bytes as its hex text has digits: "04820100" is 4 bytes, so
        // for 256 content bytes the whole element must be 260 long.
        EXPECT_EQ(toHex(element.substr(0, c.header.size() / 2)), c.header) << c.length;
        EXPECT_EQ(element.size(), c.header.size() / 2 + c.length) << c.length;
    }
}

TEST(SpnegoToken, Krb5TokenFramesTheApReq) {
    EXPECT_EQ(toHex(tarn::auth::krb5InitialToken("\x6e\x01\xff"s)),
              "6010"                    // [APPLICATION 0], 16 bytes
              "06092a864886f712010202"  // 1.2.840.113554.1.2.2
              "0100"                    // KRB_AP_REQ
              "6e01ff");
}

TEST(SpnegoToken, NegTokenInitListsOnlyKerberosAndCarriesTheToken) {
    // The lengths nest: 15 bytes of mechTypes and 6 of mechToken give 0x15, the sequence header
    // makes that 0x17, and the 2-byte [0] header with the 8-byte OID gives 0x21.
    EXPECT_EQ(toHex(tarn::auth::negTokenInit("\xaa\xbb"s)),
              "6021"                            // [APPLICATION 0]
              "06062b0601050502"                // 1.3.6.1.5.5.2
              "a017"                            // negTokenInit [0]
              "3015"                            // NegTokenInit SEQUENCE
              "a00d300b06092a864886f712010202"  // mechTypes [0]: only Kerberos V5
              "a2040402aabb");  // mechToken [2]; no reqFlags [1], no mechListMIC [3]
}

TEST(SpnegoToken, LongTokensTakeLongLengthsAtEveryLevel) {
    const std::string mechToken(300, 'm');
    const std::string token = tarn::auth::negTokenInit(mechToken);
    // 300 + 4 (octet string) + 4 ([2]) + 15 (mechTypes) = 323 inside the sequence.
    EXPECT_EQ(toHex(token.substr(0, 4)), "60820153");
    EXPECT_EQ(token.size(), 4u + 0x153u);
    EXPECT_EQ(token.substr(token.size() - 300), mechToken);
    // 323 is 0x143; the sequence's own 4-byte header raises it to 0x147, and another 4 plus the
    // 8-byte OID give the outer 0x153.
    EXPECT_NE(toHex(token).find("a08201473082014"), std::string::npos);
}

TEST(SpnegoToken, ChecksumHoldsZeroBindingsAndTheFlags) {
    EXPECT_EQ(toHex(tarn::auth::gssChecksum(0x30)),
              "10000000"                          // length of the bindings field, little-endian
              "00000000000000000000000000000000"  // no channel bindings
              "30000000");                        // confidentiality and integrity
}

}  // namespace
