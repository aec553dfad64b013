// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace tarn::tool {

enum class LineBreaks { Escape, Keep };

// Text from outside (a gateway's answers, the rule's contents, libcurl's and the KDC's texts,
// feed lines) as a person's terminal may show it: nothing in it can move the cursor, clear the
// screen, start an escape sequence or turn the text's direction. Read from the start, a valid
// UTF-8 sequence is taken whole, else one byte:
// - a C0 control (U+0000-U+001F) or DEL is written \x and two lower-case hex digits, except line
//   feed and tab with LineBreaks::Keep;
// - a C1 control (U+0080-U+009F), the line and paragraph separators U+2028 and U+2029 and the
//   bidirectional controls U+202A-U+202E and U+2066-U+2069 are written \u and four lower-case
//   hex digits;
// - a byte that begins no valid sequence (overlong forms and encoded surrogates included) is
//   written \x and two hex digits;
// - everything else as it came.
// Escaping twice gives what escaping once gives.
std::string shown(std::string_view text, LineBreaks breaks = LineBreaks::Escape);

}  // namespace tarn::tool
