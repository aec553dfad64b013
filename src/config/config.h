// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "common/result.h"
#include "config/settings.h"

namespace tarn::config {

// Checks the file's permission bits and kind, reads it, and takes the host and the login from
// it: the section [tarn] names the host and the auth type, the section of that name the login.
Result<Settings> loadConfig(const std::string& path);

}  // namespace tarn::config
