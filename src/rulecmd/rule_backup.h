// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "common/file_descriptor.h"
#include "common/result.h"
#include "json/json.h"

namespace tarn::rulecmd {

// Whether the open folder may take the rule's backups: a folder of the user that neither its
// group nor others may write to, so that no one else can swap or remove a backup.
Status checkBackupFolder(int folder, const std::string& path, uid_t user);

// The backup folder, open without following a link at its last component, and checked.
Result<FileDescriptor> openBackupFolder(const std::string& path, uid_t user);

// The name of a backup: rule-ID-YYYYMMDDTHHMMSSZ-PID-N.json, the time being the fetch's in UTC
// and N the run's save that the backup comes before, from 1.
std::string backupFileName(int64_t id, std::time_t fetched, pid_t pid, int save);

// Writes the rule as `show --json` does (one line of JSON, a line feed) to the new file `name`
// in the folder: created, never opened if it exists or is a link, mode 0600, written a step at a
// time; the file is returned open, for its sync to disk once a save is to follow. A file left half
// written is removed. `folderPath` names the folder in the messages.
Result<FileDescriptor> writeBackupFile(int folder, const std::string& folderPath,
                                       const std::string& name, const json::Value& rule);

// The backups of one run, one file before each save: the rule is written as soon as it is
// fetched, before any edit changes it, so that no second copy of a large rule is held, and the
// file stays only when a save follows that fetch: then it is synced to disk and closed, and the
// folder synced, before the save goes out. A fetch that no save follows (a change of nothing,
// the guard's last look) leaves nothing. A backup that cannot be written stops the save that
// follows.
class RuleBackups {
  public:
    RuleBackups(FileDescriptor folder, std::string path, int64_t id);
    ~RuleBackups();

    RuleBackups(const RuleBackups&) = delete;
    RuleBackups& operator=(const RuleBackups&) = delete;

    // The rule just fetched: written to the next backup file, which stays if a save follows.
    void fetched(const json::Value& rule);

    // A save of the rule last fetched is going out: its backup stays and reaches the disk, or the
    // reason it could not be written stops the save.
    Status beforeSave();

  private:
    void dropPending();

    FileDescriptor folder_;
    std::string path_;
    int64_t id_;
    int saves_ = 0;  // backups kept
    // The file of the last fetch, while no save has followed.
    struct Pending {
        std::string name;
        FileDescriptor file;
    };
    std::optional<Pending> pending_;
    std::optional<Error> failure_;  // why the last fetch's backup is missing
};

}  // namespace tarn::rulecmd
