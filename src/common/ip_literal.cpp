// SPDX-License-Identifier: Apache-2.0
#include "common/ip_literal.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace tarn {
namespace {

// inet_pton wants a terminated string. No address text is longer than INET6_ADDRSTRLEN - 1
// bytes (six groups and a dotted quad), so a longer host is refused without a copy; so is one
// with a NUL, which inet_pton would take for the end of the text.
bool reads(int family, std::string_view host, in6_addr& address) {
    char text[INET6_ADDRSTRLEN];
    if (host.size() >= sizeof text || host.find('\0') != std::string_view::npos) return false;
    std::memcpy(text, host.data(), host.size());
    text[host.size()] = '\0';
    return ::inet_pton(family, text, &address) == 1;
}

bool reads(int family, std::string_view host) {
    in6_addr address;  // large enough for either family
    return reads(family, host, address);
}

}  // namespace

bool isIpLiteral(std::string_view host) { return reads(AF_INET, host) || reads(AF_INET6, host); }

bool isIpv6Literal(std::string_view host) { return reads(AF_INET6, host); }

bool isLoopbackLiteral(std::string_view host) {
    in6_addr address;
    if (reads(AF_INET, host, address))
        return reinterpret_cast<const unsigned char*>(&address)[0] == 127;
    return reads(AF_INET6, host, address) && IN6_IS_ADDR_LOOPBACK(&address);
}

}  // namespace tarn
