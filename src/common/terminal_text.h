#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn {

// The most of a peer's answer body that a message quotes.
inline constexpr size_t kMaxQuotedBodyBytes = 64 * 1024;

// A peer's text made harmless for a terminal: each control character other than line feed and
// tab (the C0 bytes, carriage return included, and DEL) becomes \x and two lower-case hex
// digits, so that an escape sequence cannot move the cursor or clear the screen. Every other
// byte, invalid UTF-8 included, is kept as it came.
std::string terminalSafe(std::string_view text);

// A peer's answer body as a message quotes it: made terminal-safe and cut after
// kMaxQuotedBodyBytes, with a note of how many bytes were left out.
std::string quotedBody(std::string_view body);

}  // namespace tarn
