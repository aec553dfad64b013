// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "common/result.h"

namespace tarn::config {

// The largest configuration file read; a real one is a few hundred bytes.
inline constexpr size_t kMaxConfigBytes = 16 * 1024 * 1024;

// What the status of the configuration file must show, tested in this order: no permission
// bit for the group or others, since the file holds credentials (the owner's bits are not
// examined); a regular file, or a directory, which then fails at reading like any file that
// cannot be read; at most kMaxConfigBytes. A FIFO, a device or a socket could block the run or
// never end, and is refused.
Status checkConfigStatus(const std::string& path, const struct stat& status);

// The refusal of a file larger than kMaxConfigBytes, also when it grew while it was read.
Error configTooLarge(const std::string& path);

}  // namespace tarn::config
