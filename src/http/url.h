// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::http {

struct Url {
    std::string scheme;            // lower case
    std::string host;              // without brackets for IPv6, as written otherwise
    std::string port;              // empty when not given
    std::string path;              // "/" when empty; percent-encoded where the address needed it
    std::string query;             // without "?"
    std::string hostPort() const;  // host with ":" and port when given (brackets for IPv6)
    std::string text() const;      // the address as sent: scheme://hostPort path [?query]
};

// Parses an absolute http(s) address: host (a name, an IPv4 address or an IPv6 address in
// brackets), optional port, path and query; a fragment is dropped. User information, other
// schemes and malformed parts are refused with `parse "ADDRESS": cause`.
Result<Url> parseURL(std::string_view text);

// Resolves a reference (a Location header) against an absolute base address, as RFC 3986
// section 5.2 does, and returns the resulting absolute address in its sent form.
Result<std::string> resolveReference(std::string_view base, std::string_view reference);

}  // namespace tarn::http
