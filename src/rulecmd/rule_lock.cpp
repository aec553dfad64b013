// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/rule_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/os_error.h"
#include "rulecmd/folder_status.h"

namespace tarn::rulecmd {
namespace {

// Host names are at most 253 bytes; a longer configured host is cut, which at worst makes two
// gateways share a lock.
constexpr size_t kMaxHostInName = 128;

// The ranges are spelled out so that the locale has no say and bytes outside ASCII are replaced. A
// '/' is replaced as well, so a host cannot add a folder to the lock file's path.
bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// O_NOFOLLOW refuses a link at the last component of the path; links earlier on the way are still
// followed. openSharedLockFolder walks the path itself for that reason.
Result<FileDescriptor> openFolder(const std::string& path) {
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return makeError(osErrorText("open", path, errno));
    return folder;
}

// The folder is opened first and checked through its descriptor, so it cannot be exchanged for
// another between the check and the use.
Result<FileDescriptor> openPrivateFolder(const std::string& path, uid_t user) {
    auto folder = openFolder(path);
    if (!folder) return folder;
    if (auto checked = checkPrivateFolder(folder->get(), path, user); !checked)
        return std::unexpected(checked.error());
    return folder;
}

}  // namespace

// Any permission bit for the group or others fails the check: 0700 passes, 0750 does not.
Status checkPrivateFolder(int folder, const std::string& path, uid_t user) {
    auto status = folderStatus(folder, path);
    if (!status) return std::unexpected(status.error());
    if (status->st_uid != user) return std::unexpected(otherOwner(path, status->st_uid));
    if ((status->st_mode & 077) != 0)
        return makeError("папка " + path + " открыта другим пользователям (права " +
                         octalMode(status->st_mode) + ")");
    return {};
}

// Looser than checkPrivateFolder in two ways: root may own the folder, and the group may write to
// it, as its members create lock files there. 0775 passes and 0777 is refused; the sticky bit
// makes no difference, so 1777 is refused too.
Status checkSharedFolder(int folder, const std::string& path, uid_t user) {
    auto status = folderStatus(folder, path);
    if (!status) return std::unexpected(status.error());
    if (status->st_uid != 0 && status->st_uid != user)
        return std::unexpected(otherOwner(path, status->st_uid));
    if ((status->st_mode & S_IWOTH) != 0)
        return makeError("папка " + path + " открыта на запись всем (права " +
                         octalMode(status->st_mode) + ")");
    return {};
}

Result<FileDescriptor> openSharedLockFolder(const std::string& path, uid_t user) {
    if (!path.starts_with('/')) return makeError("lock_dir должен быть абсолютным путём: " + path);
    FileDescriptor folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return makeError(osErrorText("open", "/", errno));
    std::string reached;
    for (size_t start = 1; start < path.size();) {
        // When no slash is left, find gives npos and the minimum turns it into the path's end.
        // "/var//lock" yields "var" (1 to 4), an empty part at 5 that is skipped, then "lock" (6
        // to 10); start becomes 11 and the loop ends.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        reached += "/" + part;
        FileDescriptor next(
            ::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            // The fstatat below may overwrite errno, so the reason of the failed open is kept. The
            // second look is there to name a link in the message, as the open's error alone does
            // not say so clearly.
            const int openError = errno;
            struct stat link {};
            if (::fstatat(folder.get(), part.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(link.st_mode))
                return makeError("в пути lock_dir есть ссылка: " + reached);
            return makeError(osErrorText("open", reached, openError));
        }
        // The next part is looked up from this descriptor, so renaming a folder already passed
        // does not redirect the walk.
        folder = std::move(next);
    }
    if (auto checked = checkSharedFolder(folder.get(), path, user); !checked)
        return std::unexpected(checked.error());
    return folder;
}

// Mirrors the choice that lockRule makes and has to be changed along with it. It creates nothing:
// the runtime folder is opened just to test it, and the path under /tmp is returned whether or not
// it exists.
std::string lockFolderPath(const std::string& lockDir, uid_t user) {
    if (!lockDir.empty()) return lockDir;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && *runtimeDir != '\0' && openPrivateFolder(runtimeDir, user))
        return runtimeDir;
    return "/tmp/tarn-rule-" + std::to_string(user);
}

Result<FileDescriptor> openLockFolder(const char* runtimeDir, const std::string& tmpRoot,
                                      uid_t user) {
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        // A runtime folder that cannot be opened or fails the check is no error; the folder under
        // tmpRoot is tried next and the reason is dropped.
        if (auto folder = openPrivateFolder(runtimeDir, user)) return folder;
    }
    const std::string path = tmpRoot + "/tarn-rule-" + std::to_string(user);
    // An existing folder is accepted at this point because mkdir tells nothing about whose it is.
    // openPrivateFolder then refuses a link, another owner or a wider mode.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return makeError(osErrorText("mkdir", path, errno));
    return openPrivateFolder(path, user);
}

// Host "gw:8443" and rule 7 give rule-gw_8443-7.lock. Hosts that differ in replaced bytes alone,
// such as "a:b" and "a_b", share a lock, which costs a needless wait and nothing more.
std::string lockFileName(std::string_view host, int64_t id) {
    std::string name = "rule-";
    for (char c : host.substr(0, kMaxHostInName)) name += isNameByte(c) ? c : '_';
    return name + "-" + std::to_string(id) + ".lock";
}

Result<FileDescriptor> holdLock(int folder, const std::string& name,
                                const std::function<void()>& waiting) {
    // Read access is all flock needs, so another member of the folder's group can take the lock
    // on a file that the first run made.
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660));
    if (file.get() < 0) return makeError(osErrorText("open", name, errno));
    // The first try does not block, so that the caller hears of a wait before it starts. The lock
    // lasts as long as the returned descriptor stays open. The file is left in place: if it were
    // unlinked, two runs could hold locks on different files of the same name.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return file;
    if (errno != EWOULDBLOCK) return makeError(osErrorText("flock", name, errno));
    waiting();
    // A signal may interrupt the wait; EINTR therefore means trying again, and any other error
    // ends it.
    while (::flock(file.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return makeError(osErrorText("flock", name, errno));
    }
    return file;
}

Result<std::optional<FileDescriptor>> lockRule(const std::string& lockDir, std::string_view host,
                                               int64_t id, std::ostream& notices) {
    const bool shared = !lockDir.empty();
    auto folder = shared ? openSharedLockFolder(lockDir, ::geteuid())
                         : openLockFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::geteuid());
    // A folder that cannot be had and a lock that cannot be taken become one failed result, so the
    // lines below treat them alike.
    auto lock = folder ? holdLock(folder->get(), lockFileName(host, id),
                                  [&] {
                                      notices
                                          << "правило " << id
                                          << " сейчас меняет другой запуск tarn-rule, ждём его\n";
                                      // The notice is flushed because the run blocks right after
                                      // it, and buffered text would appear when the wait was over.
                                      notices.flush();
                                  })
                       : Result<FileDescriptor>(std::unexpected(folder.error()));
    if (lock) return std::optional(std::move(*lock));
    if (shared) return std::unexpected(atStep("lock", wrap("блокировка правила: ", lock.error())));
    notices << "блокировка правила не используется: " << lock.error().message << '\n';
    // An empty optional is a success: the run goes on without a lock. Callers must tell it from
    // the error that a shared folder gives.
    return std::optional<FileDescriptor>();
}

}  // namespace tarn::rulecmd
