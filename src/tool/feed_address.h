// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "common/result.h"
#include "rule/address.h"

namespace tarn::tool {

// The kind of an address read from a feed line (already trimmed), or why the line is none:
// a text holding '@' is an e-mail address, which must have the shape of a mailbox
// (mailboxProblem), and one that parseIpNetwork reads an IP; text that is
// not UTF-8, holds a control character (C0, DEL, C1), a blank, a character that shows as nothing
// or a bidirectional control inside, or is neither kind, is refused.
Result<rule::AddressKind> feedAddressKind(std::string_view text);

}  // namespace tarn::tool
