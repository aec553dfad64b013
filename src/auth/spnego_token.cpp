// SPDX-License-Identifier: Apache-2.0
#include "auth/spnego_token.h"

#include "auth/ntlm_wire.h"

namespace tarn::auth {
namespace {

// 1.2.840.113554.1.2.2 and 1.3.6.1.5.5.2, as DER object identifier contents.
constexpr std::string_view kKrb5Oid = "\x2a\x86\x48\x86\xf7\x12\x01\x02\x02";
constexpr std::string_view kSpnegoOid = "\x2b\x06\x01\x05\x05\x02";

constexpr unsigned char kOidTag = 0x06;
constexpr unsigned char kOctetStringTag = 0x04;
// This tag and the ones below have the constructed bit 0x20 set, because their content is made of
// further elements; the two above hold plain bytes.
constexpr unsigned char kSequenceTag = 0x30;
constexpr unsigned char kApplication0Tag = 0x60;
constexpr unsigned char kContext0Tag = 0xa0;
constexpr unsigned char kContext2Tag = 0xa2;

}  // namespace

std::string derElement(unsigned char tag, std::string_view content) {
    std::string element(1, static_cast<char>(tag));
    const size_t length = content.size();
    if (length < 0x80) {
        element += static_cast<char>(length);
    } else {
        std::string digits;
        // Collects the length's bytes, highest first and without leading zeros, as DER demands. A
        // length of 300 is 0x012c, so the digits are 01 2c and the header after the tag is 82 01
        // 2c.
        for (size_t rest = length; rest > 0; rest >>= 8)
            digits.insert(digits.begin(), static_cast<char>(rest & 0xff));
        element += static_cast<char>(0x80 | digits.size());
        element += digits;
    }
    element.append(content);
    return element;
}

std::string krb5InitialToken(std::string_view apReq) {
    std::string inner = derElement(kOidTag, kKrb5Oid);
    // The size is given because the literal holds a zero byte, at which a view made from the
    // pointer alone would end.
    inner += std::string_view("\x01\x00", 2);  // TOK_ID of KRB_AP_REQ
    inner += apReq;
    return derElement(kApplication0Tag, inner);
}

std::string negTokenInit(std::string_view mechToken) {
    const std::string mechTypes = derElement(kSequenceTag, derElement(kOidTag, kKrb5Oid));
    std::string fields = derElement(kContext0Tag, mechTypes);
    fields += derElement(kContext2Tag, derElement(kOctetStringTag, mechToken));
    // The outer context tag 0 selects NegTokenInit among the SPNEGO messages; the equal tag inside
    // the sequence marks the mechanism list.
    const std::string init = derElement(kContext0Tag, derElement(kSequenceTag, fields));
    return derElement(kApplication0Tag, derElement(kOidTag, kSpnegoOid) + init);
}

std::string gssChecksum(uint32_t flags) {
    std::string checksum;
    wire::putLe32(checksum, 16);
    // 4 bytes of length, 16 zeros and 4 bytes of flags make 24 bytes in all; the leading 16 counts
    // the zeros alone.
    checksum.append(16, '\0');
    wire::putLe32(checksum, flags);
    return checksum;
}

}  // namespace tarn::auth
