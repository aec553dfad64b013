// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/terminal_lines.h"

#include <string>

#include "rulecmd/line_wrap.h"
#include "tool/shown.h"

namespace tarn::rulecmd {

void TerminalLines::line(std::string_view lead, std::string_view value) {
    if (!columns_) {
        out_ << lead << value << '\n';
        return;
    }
    // Escaping is the same once or twice, so the stream that escapes every line again leaves
    // these pieces as they are.
    const auto shownLead = tool::shown(lead);
    const auto shownLine = shownLead + tool::shown(value);
    out_ << wrapShownLine(shownLine, *columns_, shownColumns(shownLead)) << '\n';
}

}  // namespace tarn::rulecmd
