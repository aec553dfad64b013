// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"
#include "rulecmd/descriptor_stream.h"
#include "rulecmd/folder_status.h"

namespace tarn::rulecmd {
namespace {

// A trailing slash would make open() follow a link at the last component.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The error number comes in as an argument because lstat may overwrite errno. The link is looked
// for first: an open with O_DIRECTORY and O_NOFOLLOW can report a link as ENOTDIR, which would
// otherwise read as "not a folder".
Error openFailure(const std::string& path, int openError) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        return Error{path + " — символическая ссылка, а не папка"};
    if (openError == ENOENT) return Error{"папки " + path + " нет"};
    if (openError == ENOTDIR) return Error{path + " не папка"};
    return Error{osErrorText("open", path, openError)};
}

Error backupFailure(std::string_view operation, const std::string& path, int error) {
    return Error{"резервная копия правила: " + osErrorText(operation, path, error), false,
                 "backup"};
}

}  // namespace

// The check works on the open descriptor, so it describes the very folder that the backups are
// then written to, even if the path is renamed meanwhile. Mode 0755 passes; 0775 is refused for
// the group's write bit. Reading by others is allowed, as the files themselves are made with mode
// 0600.
Status checkBackupFolder(int folder, const std::string& path, uid_t user) {
    auto status = folderStatus(folder, path);
    if (!status) return std::unexpected(status.error());
    if (status->st_uid != user) return std::unexpected(otherOwner(path, status->st_uid));
    if ((status->st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return makeError("папка " + path + " открыта на запись другим пользователям (права " +
                         octalMode(status->st_mode) + ")");
    return {};
}

Result<FileDescriptor> openBackupFolder(const std::string& given, uid_t user) {
    const std::string path = withoutTrailingSlashes(given);
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return std::unexpected(openFailure(path, errno));
    if (auto checked = checkBackupFolder(folder.get(), path, user); !checked)
        return std::unexpected(checked.error());
    return folder;
}

// For id 7, a fetch at time 0, process 42 and save 1 the name is
// rule-7-19700101T000000Z-42-1.json. UTC keeps the names in order of time when the clocks change
// for summer.
std::string backupFileName(int64_t id, std::time_t fetched, pid_t pid, int save) {
    struct tm utc {};
    ::gmtime_r(&fetched, &utc);
    char time[32];
    std::strftime(time, sizeof time, "%Y%m%dT%H%M%SZ", &utc);
    return "rule-" + std::to_string(id) + "-" + time + "-" + std::to_string(pid) + "-" +
           std::to_string(save) + ".json";
}

Result<FileDescriptor> writeBackupFile(int folder, const std::string& folderPath,
                                       const std::string& name, const json::Value& rule) {
    const std::string path = folderPath + "/" + name;
    // The name is resolved against the folder's descriptor, and the full path serves the messages.
    // O_EXCL makes an existing file an error, so an earlier backup is not overwritten.
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return std::unexpected(backupFailure("open", path, errno));
    int error = 0;
    {
        // The inner block ends the stream's life before the descriptor it writes to is handed to
        // the caller.
        DescriptorStream out(file.get());
        if (json::writeTo(out, rule)) out << '\n';
        out.flush();
        // A stream can fail with no system error recorded; EIO stands in then, because a zero here
        // would count as success below.
        if (!out) error = out.failure() != 0 ? out.failure() : EIO;
    }
    if (error == 0) return file;
    ::unlinkat(folder, name.c_str(), 0);
    // The error was stored before the half-written file was unlinked, so the message tells why the
    // write failed whatever unlinkat did to errno.
    return std::unexpected(backupFailure("write", path, error));
}

RuleBackups::RuleBackups(FileDescriptor folder, std::string path, int64_t id)
    : folder_(std::move(folder)), path_(std::move(path)), id_(id) {}

// A fetch still waiting for its save when the run ends loses its file here. The body runs before
// the members are destroyed, so folder_ is still open for the unlink.
RuleBackups::~RuleBackups() { dropPending(); }

void RuleBackups::dropPending() {
    if (pending_) ::unlinkat(folder_.get(), pending_->name.c_str(), 0);
    pending_.reset();
}

// The former pending file goes first, so at most one unsaved backup exists. This also frees its
// name: two fetches in the same second with no save between them both produce the same time and
// the same number, and O_EXCL would refuse the second.
void RuleBackups::fetched(const json::Value& rule) {
    dropPending();
    failure_.reset();
    std::string name = backupFileName(id_, std::time(nullptr), ::getpid(), saves_ + 1);
    auto written = writeBackupFile(folder_.get(), path_, name, rule);
    if (!written) {
        // The failure is kept, not reported, since a fetch that no save follows needs no backup.
        // beforeSave returns it if a save does come, and the next fetch clears it.
        failure_ = written.error();
        return;
    }
    pending_ = Pending{std::move(name), std::move(*written)};
}

Status RuleBackups::beforeSave() {
    if (failure_) return std::unexpected(*failure_);
    // Only a rule fetched in this run is saved, and its backup was written at the fetch.
    if (!pending_)
        return std::unexpected(Error{
            "резервная копия правила: правило не получено перед сохранением", false, "backup"});
    // The file and its name reach the disk before the save goes out.
    const std::string path = path_ + "/" + pending_->name;
    // The file's contents are synced first and the folder's entry for it second; without the
    // latter a crash could leave the data on disk under no name.
    if (::fsync(pending_->file.get()) != 0) {
        // dropPending makes a system call that may change errno, so the value is taken before it.
        const int error = errno;
        dropPending();
        return std::unexpected(backupFailure("fsync", path, error));
    }
    // The file is closed here, but pending_ keeps the name, so that a failed sync of the folder
    // can still remove the file.
    pending_->file = FileDescriptor(-1);
    if (::fsync(folder_.get()) != 0) {
        const int error = errno;
        dropPending();
        return std::unexpected(backupFailure("fsync", path_, error));
    }
    // Forgetting the file without unlinking it is what makes the backup permanent, even if the
    // save itself then fails. A second save without a new fetch finds no pending backup and is
    // refused.
    pending_.reset();
    ++saves_;
    return {};
}

}  // namespace tarn::rulecmd
