// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/secret_bytes.h"
#include "config/settings.h"

namespace tarn::crowdsec {

// Where the Local API listens when the section names no url: the address `cscli` configures.
inline constexpr std::string_view kDefaultUrl = "http://127.0.0.1:8080/";
// The decision scopes asked for when the section names none. The stream's filter matches a
// scope's spelling exactly, so another spelling in use ("Email") must be named as well.
inline constexpr std::string_view kDefaultScopes = "ip,range,email";
// Scopes named in one section at most; each goes into every stream request.
inline constexpr size_t kMaxScopes = 32;
inline constexpr size_t kMaxScopeBytes = 64;

// The section [crowdsec], checked: the Local API's base address (ending in "/"), the key it
// knows this component by, the scopes and the roots for an https address.
struct LocalApiTarget {
    std::string baseUrl;
    SecretBytes apiKey;
    std::vector<std::string> scopes;
    std::string caCert;
};

// Checks the section: an api_key that can go into a header; a url that parses, holds no query and
// is https, or plain http to a loopback address written as such (127.0.0.0/8, ::1; the name
// localhost is refused, since what it resolves to is the resolver's choice); scopes of letters,
// digits, '_', '-', '.' and ':' only, so that they go into the query as written.
Result<LocalApiTarget> checkLocalApiSettings(
    const std::optional<config::CrowdsecSettings>& section);

}  // namespace tarn::crowdsec
