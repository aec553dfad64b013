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

// The lock file's name for a rule of a gateway: the host with every byte but letters, digits,
// '.' and '-' replaced by '_', cut to a length any file system takes, and the rule id.
std::string lockFileName(std::string_view host, int64_t id);

// Opens (creating, mode 0600) the lock file in the folder and holds its lock; when another run
// holds it, calls `waiting` once and waits.
Result<FileDescriptor> holdLock(int folder, const std::string& name,
                                const std::function<void()>& waiting);

// The lock of the rule, held until the process ends; nothing, with a notice, when it cannot be
// had.
std::optional<FileDescriptor> lockRule(std::string_view host, int64_t id, std::ostream& notices);

}  // namespace tarn::rulecmd
