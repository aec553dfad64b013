#pragma once

#include <string>
#include <string_view>

namespace tarn::auth {

// MD4 (RFC 1320), which NTLM needs for the password hash. OpenSSL 3 keeps MD4 in its legacy
// provider; that provider is loaded into a library context of our own, so the default context
// that libcurl's TLS uses stays as it is. Where the legacy provider is not installed, the
// portable implementation below serves instead.
std::string md4(std::string_view data);

// The same digest without OpenSSL.
std::string md4Portable(std::string_view data);

}  // namespace tarn::auth
