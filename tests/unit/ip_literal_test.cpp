// SPDX-License-Identifier: Apache-2.0
#include "common/ip_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarn::isIpLiteral;
using tarn::isIpv6Literal;

// Checks the predicates that tell address literals from host names. One table asks isIpLiteral and
// isIpv6Literal about the same text, so an IPv4 address must satisfy the first and not the second;
// the other table covers isLoopbackLiteral.
TEST(IpLiteral, TakesTheAddressesInetPtonReadsAndNothingAroundThem) {
    struct Case {
        std::string host;
        bool ip, ipv6;
    };
    const Case cases[] = {
        {"10.0.0.1", true, false},
        {"255.255.255.255", true, false},
        {"::1", true, true},
        {"FE80::1", true, true},
        {"1:2:3:4:5:6:7:8", true, true},
        {"::ffff:1.2.3.4", true, true},
        {"0000:0000:0000:0000:0000:ffff:255.255.255.255", true, true},  // the longest text
        {"256.0.0.1", false, false},
        {"10.0.1", false, false},  // the short forms inet_aton would take
        {"0x0a.0.0.1", false, false},
        {"010.0.0.1", false, false},
        {"10.0.0.1.", false, false},
        {"10.0.0.1:443", false, false},
        {"[::1]", false, false},  // brackets are the URL's, not the address's
        {"fe80::1%eth0", false, false},
        {"00000::1", false, false},
        {"a:b", false, false},
        {"gw.example.com", false, false},
        {std::string("10.0.0.1\0.example", 17), false, false},
        {"0000:0000:0000:0000:0000:ffff:255.255.255.2555", false, false},
        {std::string(1000, '1'), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isIpLiteral(c.host), c.ip) << c.host;
        EXPECT_EQ(isIpv6Literal(c.host), c.ipv6) << c.host;
    }
}

TEST(IpLiteral, LoopbackIsTheLiteralsOf127Slash8AndColonColon1Alone) {
    // Both neighbours of the 127 block are listed to pin its edges, and "::1" must also be
    // recognised when written out in full.
    const std::pair<std::string, bool> cases[] = {
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"::1", true},
        {"0:0:0:0:0:0:0:1", true},
        {"126.255.255.255", false},
        {"128.0.0.1", false},
        {"::ffff:127.0.0.1", false},  // a mapped address travels as IPv4 on a dual socket
        {"::2", false},
        {"localhost", false},
        {"127.0.0.1.", false},
        {"127.1", false},
        {"[::1]", false},
        {"", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(tarn::isLoopbackLiteral(host), loopback) << host;
}

}  // namespace
