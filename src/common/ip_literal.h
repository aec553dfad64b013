// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarn {

// The one test for "this host is an IP address": an IPv4 dotted quad or an IPv6 address, each
// exactly as inet_pton reads it. The text is the bare address: the caller takes off the brackets
// of a URL's IPv6 host and any port first; a zone ("%eth0") or a trailing dot is not an address.
bool isIpLiteral(std::string_view host);

// The IPv6 half of the same rule: the hosts that need brackets before a port can follow them.
bool isIpv6Literal(std::string_view host);

// Whether the host is a loopback address written as such: an IPv4 address in 127.0.0.0/8 or
// the IPv6 address ::1. A name ("localhost") is not: what it resolves to is up to the resolver.
bool isLoopbackLiteral(std::string_view host);

}  // namespace tarn
