// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "common/result.h"

namespace tarn::rulecmd {

// The checks that the lock folders and the backup folder share, with the same messages.

// The status of the open folder, refused with "PATH не папка" when it is no folder.
Result<struct stat> folderStatus(int folder, const std::string& path);

// "папка PATH принадлежит другому пользователю (uid N)".
Error otherOwner(const std::string& path, uid_t owner);

// The permission bits as a message writes them: "0700", "02770".
std::string octalMode(mode_t mode);

}  // namespace tarn::rulecmd
