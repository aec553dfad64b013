// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn::rulecmd {

// Cutting a line of a report to a terminal's width. The text is the line as it reaches the
// terminal, already escaped (tool::shown): measuring it before the escapes were written would
// count `\x1b` as one column where the terminal shows four.

// The terminal columns the text takes: a wide or fullwidth East Asian character and the common
// emoji take two, every other character one (a combining mark too, so a line that holds them
// is cut a little early, never late). An escape the tool writes (`\x1b`, `\u009b`, `\U0010ffff`,
// `\"`, `\\`) is a unit that is never cut.
size_t shownColumns(std::string_view shown);

// `shown` cut into pieces of at most `columns` columns, joined by a line feed and `indent`
// blanks, so that each continuation starts under the column where the line's value starts.
// A piece ends after its last blank when the text after that blank starts right of the indent,
// else at the last whole character or escape that fits; a unit wider than the room is put
// whole on a line of its own. An indent of more than half the width is dropped, so that a
// narrow terminal still gets text on every line. Without a line feed at the end; the pieces
// joined again, without the added line feeds and blanks, are `shown`.
std::string wrapShownLine(std::string_view shown, size_t columns, size_t indent);

}  // namespace tarn::rulecmd
