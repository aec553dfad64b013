#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::http {

struct Url {
    std::string scheme;    // lower case
    std::string host;      // without brackets for IPv6, as written otherwise
    std::string port;      // empty when not given
    std::string path;      // "/" when empty
    std::string query;     // without "?"
    std::string hostPort() const;  // host with ":" and port when given (brackets for IPv6)
};

// Parses an absolute http(s) address (also resolves a relative reference against a base).
Result<Url> parseURL(std::string_view text);
Result<std::string> resolveReference(std::string_view base, std::string_view reference);

}  // namespace tarn::http
