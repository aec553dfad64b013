// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <optional>

namespace tarn::rulecmd {

// Widest terminal taken at its word; a larger size is read as this.
inline constexpr size_t kMaxTerminalColumns = 4096;

// The width in columns of the terminal that `fd` writes to, so that a report for a person can
// be cut to fit it; none when `fd` is no terminal (a pipe or a file gets every line whole). The
// size the terminal reports comes first; `columnsVariable` (the COLUMNS variable, or null) only
// stands in for a terminal that reports none, and is taken when it is a decimal number from 1.
std::optional<size_t> terminalWidth(int fd, const char* columnsVariable);

}  // namespace tarn::rulecmd
