// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace tarn::rulecmd {
namespace {

// Finds how many columns a report may use. A descriptor that is no terminal ends the search before
// either source is read, and the variable is parsed only when the window size call fails or gives
// zero. Both sources are capped by kMaxTerminalColumns, so the result is none or 1 to 4096.
std::optional<size_t> columnsFrom(const char* variable) {
    if (variable == nullptr) return std::nullopt;
    const std::string_view text(variable);
    // Nine digits at most keep value within even a 32-bit size_t, since 999999999 fits.
    if (text.empty() || text.size() > 9) return std::nullopt;
    size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<size_t>(c - '0');
    }
    if (value == 0) return std::nullopt;
    return std::min(value, kMaxTerminalColumns);
}

}  // namespace

std::optional<size_t> terminalWidth(int fd, const char* columnsVariable) {
    if (::isatty(fd) == 0) return std::nullopt;
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return std::min(static_cast<size_t>(size.ws_col), kMaxTerminalColumns);
    return columnsFrom(columnsVariable);
}

}  // namespace tarn::rulecmd
