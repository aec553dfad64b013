// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/folder_status.h"

#include <cerrno>
#include <cstdio>

#include "common/os_error.h"

namespace tarn::rulecmd {

// Checks an open folder and words the refusals; the status comes from the descriptor, so it
// describes the folder actually open, and the path serves only the messages.
Result<struct stat> folderStatus(int folder, const std::string& path) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) return makeError(osErrorText("stat", path, errno));
    if (!S_ISDIR(status.st_mode)) return makeError(path + " не папка");
    return status;
}

Error otherOwner(const std::string& path, uid_t owner) {
    return Error{"папка " + path + " принадлежит другому пользователю (uid " +
                 std::to_string(owner) + ")"};
}

std::string octalMode(mode_t mode) {
    char text[16];
    // The mask drops the file type bits: 040755 becomes "0755".
    std::snprintf(text, sizeof text, "%#o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace tarn::rulecmd
