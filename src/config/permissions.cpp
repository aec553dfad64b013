/*
 * Checks the permission bits by path alone, without opening the file or testing its kind or size.
 */
#include "config/permissions.h"

#include <sys/stat.h>

#include <cstdio>

namespace tarn::config {

Status checkConfigPermissions(const std::string& path) {
    struct stat status {};
    // A failed stat for whatever reason, a denied directory too, gets the not-found message.
    if (::stat(path.c_str(), &status) != 0) {
        return makeError("файл конфигурации не найден: " + path);
    }
    if ((status.st_mode & 077) != 0) {
        char bits[16];
        std::snprintf(bits, sizeof bits, "%#o", static_cast<unsigned>(status.st_mode & 0777));
        return makeError("небезопасные права на файле " + path + " (" + bits +
                         "). Ожидается 600 (chmod 600 " + path + ")");
    }
    return {};
}

}  // namespace tarn::config
