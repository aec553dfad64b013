// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// The most of a peer's answer body that a message quotes.
inline constexpr size_t kMaxQuotedBodyBytes = 64 * 1024;

// A peer's answer body as a message quotes it: cut after kMaxQuotedBodyBytes, with a note of how
// many bytes were left out, so that a huge one does not flood the screen. The bytes are kept as
// they came; the message is escaped where it is shown.
std::string bodyExcerpt(std::string_view body);

}  // namespace tarn
