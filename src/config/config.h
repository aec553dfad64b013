#pragma once

#include <string>

#include "common/result.h"
#include "config/ini.h"

namespace tarn::config {

struct Config {
    std::string host;
    std::string authType;
    iniSection authParams;  // the section named after the auth type
};

// Checks the file's permission bits and kind, reads it, and takes the host and the login method
// from it.
Result<Config> loadConfig(const std::string& path);

}  // namespace tarn::config
