// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/file_descriptor.h"
#include "common/result.h"

namespace tarn::rulecmd {

// Runs on one machine that save the same rule wait for each other through a lock file. The file
// holds nothing; the lock is only a courtesy among runs of this tool and never the only guard
// against a lost update.

// Whether the open folder may hold the user's lock files: a folder of that user that no one else
// may enter or write to. `path` names it in the message.
Status checkPrivateFolder(int folder, const std::string& path, uid_t user);

// The folder of the lock files, open: `runtimeDir` ($XDG_RUNTIME_DIR) when it is set and passes
// the check, otherwise tarn-rule-<uid> under `tmpRoot`, made with mode 0700 when it does not
// exist yet and checked all the same. Links are not followed.
Result<FileDescriptor> openLockFolder(const char* runtimeDir, const std::string& tmpRoot,
                                      uid_t user);

// Whether the open folder may hold the lock files that a group of administrators shares: owned by
// root or the user, and not writable by others outside the folder's group.
Status checkSharedFolder(int folder, const std::string& path, uid_t user);

// The shared lock folder `path` (absolute), open and checked, reached from "/" one component at a
// time without following a link anywhere on the way.
Result<FileDescriptor> openSharedLockFolder(const std::string& path, uid_t user);

// Where the lock files are: the configured shared folder when there is one, else
// $XDG_RUNTIME_DIR when it is usable, else tarn-rule-<uid> under /tmp. For `lock-path`.
std::string lockFolderPath(const std::string& lockDir, uid_t user);

// The lock file's name for a rule of a gateway: the host with every byte but letters, digits,
// '.' and '-' replaced by '_', cut to a length any file system takes, and the rule id.
std::string lockFileName(std::string_view host, int64_t id);

// Opens (creating it, mode 0660 so that the folder's group can take it too) the lock file in the
// folder and holds its lock; when another run holds it, calls `waiting` once and waits.
Result<FileDescriptor> holdLock(int folder, const std::string& name,
                                const std::function<void()>& waiting);

// The lock of the rule, held until the process ends. In the configured shared folder (`lockDir`,
// the configuration's [tarn-rule] lock_dir) a lock that cannot be had is an error: the
// administrators asked their runs to take turns. Without one, the user's own folder is tried, and
// a lock that cannot be had there is a notice and nothing.
Result<std::optional<FileDescriptor>> lockRule(const std::string& lockDir, std::string_view host,
                                               int64_t id, std::ostream& notices);

}  // namespace tarn::rulecmd
