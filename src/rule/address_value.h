// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "rule/address.h"

namespace tarn::rule {

// The value of an address, for naming the forms of one address that the byte-for-byte edits take
// for different ones; the edits themselves never use it. Two addresses of one kind are equal in
// value when their values are the same bytes:
// - an IP or network that parseIpNetwork reads: its family, its 16 address bytes and its prefix
//   length, so the forms inet_pton reads as one address are one ("::" or zeros written out,
//   leading zeros of an IPv6 group, hex case), and a bare address is the address with /32 or
//   /128. Another prefix is another value, and so is an IPv4-mapped IPv6 address: the gateway
//   matches the two families apart;
// - an e-mail address with an '@': the local part as it is and, after the last '@', the domain
//   with its ASCII letters in lower case (the local part is the mailbox's own and may tell case).
// Other texts have no value and are equal only to themselves.
// The value is the text itself where that is its value (an e-mail address whose domain has no
// capital ASCII letter), else it is written into `scratch`, which is reused, so that a walk over
// a rule allocates nothing per address. No value is empty: the empty view means none.
std::string_view addressValue(AddressKind kind, std::string_view text, std::string& scratch);

// Whether the text is the one form of its value that no other form equals byte for byte: an
// e-mail address without a capital ASCII letter in its domain, an IPv4 address or network as
// written without "/32" (inet_pton reads only one dotted form of an IPv4 address), an IPv6 one as
// inet_ntop writes it without "/128". Of two different texts of one value, at most one is in this
// form, so two texts in it are equal in value only when they are the same bytes. A text without a
// value counts as in its form.
bool isCanonicalForm(AddressKind kind, std::string_view text);

// Whether the two addresses are equal in value but not in bytes.
bool sameValueOtherForm(AddressKind kind, std::string_view a, std::string_view b);

}  // namespace tarn::rule
