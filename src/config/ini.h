// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/result.h"
#include "common/secret_bytes.h"
#include "config/line_scanner.h"

namespace tarn::config {

// Values are wiped when they go away: the file holds passwords.
using iniSection = std::map<std::string, SecretBytes>;
using iniFile = std::map<std::string, iniSection>;

// Opens the configuration file at `path` once, tests that descriptor's status (openConfigFile)
// and reads it. Nothing is returned when any line fails to read.
Result<iniFile> loadINI(const std::string& path);

// The reading behind loadINI over any source of bytes; errors of `read` are passed on unchanged.
Result<iniFile> readINI(const ChunkReader& read);

// The same reading over bytes already in memory.
Result<iniFile> parseINI(std::string_view text);

}  // namespace tarn::config
