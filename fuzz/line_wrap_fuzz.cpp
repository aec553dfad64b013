// SPDX-License-Identifier: Apache-2.0
// A line of a report cut to a terminal's width, from any text: the first two bytes give the width
// and the indent, the rest is the line. Besides not crashing, nothing may be lost or added but
// the line feeds and indents, and a line may be wider than the terminal only when it holds one
// unit (a character or an escape) that is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rulecmd/line_wrap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t columns = data[0] % 64, asked = data[1] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (text.find('\n') != std::string_view::npos) return 0;  // a line holds no line feed
    const auto wrapped = tarn::rulecmd::wrapShownLine(text, columns, asked);
    const size_t indent = asked * 2 > columns ? 0 : asked;
    std::string joined;
    for (size_t start = 0, n = 0;; ++n) {
        const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        const std::string_view line(wrapped.data() + start, end - start);
        auto piece = line;
        if (n > 0) {
            if (piece.substr(0, indent) != std::string(indent, ' ')) std::abort();
            piece.remove_prefix(indent);
        }
        if (columns > 0 && tarn::rulecmd::shownColumns(line) > columns &&
            tarn::rulecmd::wrapShownLine(piece, 1, 0).find('\n') != std::string::npos)
            std::abort();
        joined += piece;
        if (end == wrapped.size()) break;
        start = end + 1;
    }
    if (joined != text) std::abort();
    return 0;
}
