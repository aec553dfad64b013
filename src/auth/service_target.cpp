// SPDX-License-Identifier: Apache-2.0
#include "auth/service_target.h"

#include <netdb.h>
#include <sys/socket.h>

#include "common/ascii_case.h"
#include "common/ip_literal.h"
#include "http/url.h"

namespace tarn::auth {
namespace {

void dropTrailingDot(std::string& host) {
    if (!host.empty() && host.back() == '.') host.pop_back();
}

}  // namespace

std::optional<std::string> lookupCanonicalName(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    // Nothing has to be freed on this path, as getaddrinfo hands out a list only when it succeeds.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
    std::optional<std::string> name;
    if (found != nullptr && found->ai_canonname != nullptr) name = found->ai_canonname;
    freeaddrinfo(found);
    return name;
}

Result<ServiceTarget> serviceTarget(const std::string& url, const CanonicalNameLookup& lookup) {
    auto parsed = http::parseURL(url);
    if (!parsed) return std::unexpected(parsed.error());
    std::string host = parsed->host;
    dropTrailingDot(host);
    // A failed or empty lookup is no error: the host from the URL stays in use, without being
    // lowered here.
    if (auto canonical = lookup(host); canonical && !canonical->empty()) {
        host = lowerAscii(*canonical);
    }
    // The canonical name can bring a dot of its own: "GW.Example.org." ends as "gw.example.org".
    dropTrailingDot(host);
    ServiceTarget target;
    target.host = host;
    // An IPv6 address keeps its brackets in the Host header, so the port stays apart from it.
    target.hostHeader = isIpv6Literal(host) ? "[" + host + "]" : host;
    if (!parsed->port.empty()) target.hostHeader += ":" + parsed->port;
    return target;
}

}  // namespace tarn::auth
