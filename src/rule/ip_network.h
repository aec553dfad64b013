// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn::rule {

// An IP address, or a network written as an address and a prefix length.
struct IpNetwork {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};  // an IPv4 address fills the first four
    unsigned prefix = 0;              // in bits; a plain address has the full length
};

// An IPv4 or IPv6 address as inet_pton reads it (so no leading zeros in IPv4 parts and no IPv6
// zone), optionally followed by "/" and a prefix length in range: decimal digits without sign
// and without leading zeros, at most 32 for IPv4 and 128 for IPv6. Anything else gives nothing.
std::optional<IpNetwork> parseIpNetwork(std::string_view text);

// Whether every address of `inner` lies in `outer`: the same family, a prefix no longer than
// inner's, and the same leading prefix bits. Bits past outer's prefix are ignored, so
// 10.1.2.3/8 covers what 10.0.0.0/8 covers. IPv4 and IPv6 (also IPv4-mapped IPv6) never cover
// each other.
bool coversNetwork(const IpNetwork& outer, const IpNetwork& inner);

}  // namespace tarn::rule
