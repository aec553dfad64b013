/*
 * Makes runs that change the same rule take turns, by means of flock on a file named after the
 * host and the rule id. lockRule opens a folder private to the user, builds the file name and
 * takes the lock, waiting if need be. A failure on the way becomes a notice and an empty result,
 * so the caller can still go on without a lock.
 */
#include "rulecmd/rule_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/os_error.h"

namespace tarn::rulecmd {
namespace {

// Host names are at most 253 bytes; a longer configured host is cut, which at worst makes two
// gateways share a lock.
constexpr size_t kMaxHostInName = 128;

// The slash is not among these bytes, so a host cannot add a path component to the file name.
bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

std::string octalMode(mode_t mode) {
    char text[16];
    // The mask drops the file type bits, and "#" adds the leading zero: a folder's mode 040755 is
    // shown as 0755.
    std::snprintf(text, sizeof text, "%#o", static_cast<unsigned>(mode & 07777));
    return text;
}

Result<FileDescriptor> openFolder(const std::string& path) {
    FileDescriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) return makeError(osErrorText("open", path, errno));
    return folder;
}

// The check works on the open descriptor, not on the path, so the folder checked is the one in
// which the lock file is later opened, even if the path is replaced in between.
Result<FileDescriptor> openPrivateFolder(const std::string& path, uid_t user) {
    auto folder = openFolder(path);
    if (!folder) return folder;
    if (auto checked = checkPrivateFolder(folder->get(), path, user); !checked)
        return std::unexpected(checked.error());
    return folder;
}

}  // namespace

Status checkPrivateFolder(int folder, const std::string& path, uid_t user) {
    struct stat status {};
    if (::fstat(folder, &status) != 0) return makeError(osErrorText("stat", path, errno));
    if (!S_ISDIR(status.st_mode)) return makeError(path + " не папка");
    if (status.st_uid != user)
        return makeError("папка " + path + " принадлежит другому пользователю (uid " +
                         std::to_string(status.st_uid) + ")");
    // Any permission bit for the group or others refuses the folder: 0700 passes, while 0750
    // leaves 050 and fails.
    if ((status.st_mode & 077) != 0)
        return makeError("папка " + path + " открыта другим пользователям (права " +
                         octalMode(status.st_mode) + ")");
    return {};
}

Result<FileDescriptor> openLockFolder(const char* runtimeDir, const std::string& tmpRoot,
                                      uid_t user) {
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        // An error here is dropped, and the folder under tmpRoot is tried instead.
        if (auto folder = openPrivateFolder(runtimeDir, user)) return folder;
    }
    const std::string path = tmpRoot + "/tarn-rule-" + std::to_string(user);
    // A folder that exists already is no error at this step; openPrivateFolder below decides
    // whether its owner and mode will do.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return makeError(osErrorText("mkdir", path, errno));
    return openPrivateFolder(path, user);
}

// Host "gw:8443" with id 7 gives "rule-gw_8443-7.lock". The cut applies to the host alone, so the
// id is kept whole.
std::string lockFileName(std::string_view host, int64_t id) {
    std::string name = "rule-";
    for (char c : host.substr(0, kMaxHostInName)) name += isNameByte(c) ? c : '_';
    return name + "-" + std::to_string(id) + ".lock";
}

Result<FileDescriptor> holdLock(int folder, const std::string& name,
                                const std::function<void()>& waiting) {
    FileDescriptor file(
        ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return makeError(osErrorText("open", name, errno));
    // The first try does not block, which shows whether there is anyone to wait for; waiting() is
    // called just before the blocking call.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return file;
    if (errno != EWOULDBLOCK) return makeError(osErrorText("flock", name, errno));
    waiting();
    while (::flock(file.get(), LOCK_EX) != 0) {
        // A signal can interrupt the wait, and then it is simply started again.
        if (errno != EINTR) return makeError(osErrorText("flock", name, errno));
    }
    return file;
}

std::optional<FileDescriptor> lockRule(std::string_view host, int64_t id, std::ostream& notices) {
    auto folder = openLockFolder(std::getenv("XDG_RUNTIME_DIR"), "/tmp", ::geteuid());
    if (!folder) {
        notices << "блокировка правила не используется: " << folder.error().message << '\n';
        return std::nullopt;
    }
    const std::string name = lockFileName(host, id);
    auto lock = holdLock(folder->get(), name, [&] {
        notices << "правило " << id << " сейчас меняет другой запуск tarn-rule, ждём его\n";
        // The wait starts right after this, so a buffered notice would appear too late.
        notices.flush();
    });
    if (!lock) {
        notices << "блокировка правила не используется: " << lock.error().message << '\n';
        return std::nullopt;
    }
    // The lock belongs to the open lock file, so closing the folder on return does not release it;
    // the caller has to keep the result for as long as it needs the lock.
    return std::move(*lock);
}

}  // namespace tarn::rulecmd
