// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn::auth {

// DER tag, length and content; lengths above 127 take the long form.
std::string derElement(unsigned char tag, std::string_view content);

// The Kerberos V5 mechanism token of RFC 4121 around an AP-REQ: the initial context token
// framing with the mechanism OID 1.2.840.113554.1.2.2 and the token id 01 00.
std::string krb5InitialToken(std::string_view apReq);

// A SPNEGO NegTokenInit (RFC 4178) in the initial context token framing, listing only the
// Kerberos V5 mechanism and carrying `mechToken`; no request flags and no mechanism list MIC.
std::string negTokenInit(std::string_view mechToken);

// The authenticator checksum of type 0x8003 (RFC 4121 section 4.1.1): the length 16, zero
// channel bindings and the context flags, all little-endian as that section fixes.
std::string gssChecksum(uint32_t flags);

}  // namespace tarn::auth
