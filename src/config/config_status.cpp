// SPDX-License-Identifier: Apache-2.0
#include "config/config_status.h"

#include <cstdio>

namespace tarn::config {

// Judges a configuration file from its stat result alone and words the refusals; the first test
// that fails decides the message.
Error configTooLarge(const std::string& path) {
    return Error{"файл конфигурации больше " + std::to_string(kMaxConfigBytes >> 20) +
                 " МиБ: " + path};
}

Status checkConfigStatus(const std::string& path, const struct stat& status) {
    // Mode 0640 leaves 040 under the mask and is refused, shown as "0640"; 0600 and 0400 leave 0
    // and pass.
    if ((status.st_mode & 077) != 0) {
        char bits[16];
        std::snprintf(bits, sizeof bits, "%#o", static_cast<unsigned>(status.st_mode & 0777));
        return makeError("небезопасные права на файле " + path + " (" + bits +
                         "). Ожидается 600 (chmod 600 " + path + ")");
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return makeError("файл конфигурации не является обычным файлом: " + path);
    }
    // Exactly kMaxConfigBytes still passes. A directory's st_size is not a content length, so it
    // is not compared.
    if (S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) > kMaxConfigBytes) {
        return std::unexpected(configTooLarge(path));
    }
    return {};
}

}  // namespace tarn::config
