// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::tool {

// The bounds of a mailbox in octets (RFC 5321 §4.5.3.1).
inline constexpr size_t kMaxLocalPartBytes = 64;
inline constexpr size_t kMaxDomainBytes = 255;
inline constexpr size_t kMaxMailboxBytes = 254;
inline constexpr size_t kMaxLabelBytes = 63;

// Why the text is not a mailbox, or nothing when it is: a local part of dot-atoms (the atext of
// RFC 5322 and, as RFC 6531 allows, UTF-8 beyond ASCII) or a non-empty quoted string (qtextSMTP
// and quoted-pairSMTP), "@", and a domain of labels (letters, digits, hyphens inside, and UTF-8
// beyond ASCII, which is not checked further) or an address literal, "[IPv4]" or "[IPv6:...]";
// within the length bounds above. The text has passed the feed's character checks (valid UTF-8,
// no control character, no blank); a mailto: scheme and angle brackets are named as such.
std::optional<std::string> mailboxProblem(std::string_view text);

}  // namespace tarn::tool
