// SPDX-License-Identifier: Apache-2.0
#include "rule/ip_network.h"

#include <arpa/inet.h>

#include <string>

namespace tarn::rule {

namespace {

// The longest IPv6 text inet_pton reads (an IPv4 tail included), with its NUL.
constexpr size_t kMaxAddressText = INET6_ADDRSTRLEN;

std::optional<unsigned> parsePrefix(std::string_view digits, unsigned limit) {
    // Three digits at most keep the value within 999, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    // "0" alone passes, while "024" does not.
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

}  // namespace

std::optional<IpNetwork> parseIpNetwork(std::string_view text) {
    const auto slash = text.find('/');
    const auto address = text.substr(0, slash);
    if (address.empty() || address.size() >= kMaxAddressText) return std::nullopt;
    // inet_pton needs a NUL at the end, and in the view a "/" may follow the address instead.
    const std::string terminated(address);
    IpNetwork network;
    if (::inet_pton(AF_INET, terminated.c_str(), network.bytes.data()) == 1) {
        network.prefix = 32;
    } else if (::inet_pton(AF_INET6, terminated.c_str(), network.bytes.data()) == 1) {
        network.v6 = true;
        network.prefix = 128;
    } else {
        return std::nullopt;
    }
    if (slash == std::string_view::npos) return network;
    const auto prefix = parsePrefix(text.substr(slash + 1), network.prefix);
    if (!prefix) return std::nullopt;
    network.prefix = *prefix;
    return network;
}

bool coversNetwork(const IpNetwork& outer, const IpNetwork& inner) {
    if (outer.v6 != inner.v6 || outer.prefix > inner.prefix) return false;
    const unsigned whole = outer.prefix / 8;
    for (unsigned n = 0; n < whole; ++n)
        if (outer.bytes[n] != inner.bytes[n]) return false;
    const unsigned rest = outer.prefix % 8;
    // Needed for a prefix of 128, where `whole` is 16 and bytes[whole] would lie past the array.
    if (rest == 0) return true;
    const auto mask = static_cast<uint8_t>(0xff << (8 - rest));
    return (outer.bytes[whole] & mask) == (inner.bytes[whole] & mask);
}

}  // namespace tarn::rule
