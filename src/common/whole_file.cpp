// SPDX-License-Identifier: Apache-2.0
#include "common/whole_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/file_descriptor.h"
#include "common/os_error.h"

namespace tarn {
namespace {

constexpr size_t kChunk = 65536;

std::unexpected<FileFailure> failure(std::string operation, int errorNumber) {
    return std::unexpected(FileFailure{std::move(operation), osErrorReason(errorNumber)});
}

std::unexpected<FileFailure> wrongKind() {
    return std::unexpected(
        FileFailure{"open", "not a regular file or a pipe with a writer", false, true});
}

// One read into the end of `data`, retried when a signal interrupts it; the count read or -1
// with the error number in `readError`.
ssize_t readMore(int fd, SecretBytes& data, int& readError) {
    // Read straight into the wiped buffer: a buffer of our own on the stack would keep a copy.
    for (;;) {
        const size_t had = data.size();
        const ssize_t got = ::read(fd, data.extend(kChunk), kChunk);
        readError = errno;
        data.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got >= 0 || readError != EINTR) return got;
    }
}

// Reads on to the end after the bytes already in `data`.
std::expected<SecretBytes, FileFailure> readRest(int fd, size_t limit, SecretBytes data) {
    for (;;) {
        if (data.size() > limit) {
            return std::unexpected(FileFailure{
                "read", "file is larger than " + std::to_string(limit) + " bytes", true});
        }
        int readError = 0;
        const ssize_t got = readMore(fd, data, readError);
        if (got < 0) return failure("read", readError);
        if (got == 0) return data;
    }
}

// Opened non-blocking, so that a FIFO without a writer does not hang the run.
std::expected<FileDescriptor, FileFailure> openWithoutWaiting(const std::string& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return failure("open", errno);
    return file;
}

// Read blocking from then on, so that a pipe whose writer is still busy is read to its end.
std::expected<void, FileFailure> waitForData(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return failure("open", errno);
    return {};
}

// A pipe made by pipe(2), as a shell makes for `<(…)`, rather than a FIFO in the file system.
// Its writer may have written everything and gone before the run opens it, so an end at once
// is an empty text; in a FIFO it means nobody writes.
bool isAnonymousPipe(int fd) {
    struct statfs system {};
    return ::fstatfs(fd, &system) == 0 && system.f_type == PIPEFS_MAGIC;
}

// The first bytes of a FIFO: opened non-blocking, it gives its end at once when no writer
// holds it open, and EAGAIN when a writer has yet to write.
std::expected<SecretBytes, FileFailure> firstFifoBytes(int fd) {
    SecretBytes data;
    int readError = 0;
    const ssize_t got = readMore(fd, data, readError);
    if (got == 0) return wrongKind();
    if (got < 0 && readError != EAGAIN) return failure("read", readError);
    return data;
}

}  // namespace

std::string FileFailure::text(const std::string& path) const {
    return operation + " " + path + ": " + reason;
}

std::expected<SecretBytes, FileFailure> readDescriptor(int fd, size_t limit) {
    return readRest(fd, limit, {});
}

std::expected<SecretBytes, FileFailure> readWholeFile(const std::string& path, size_t limit) {
    // A FIFO without a writer reads as empty instead of hanging the run.
    auto file = openWithoutWaiting(path);
    if (!file) return std::unexpected(file.error());
    if (auto blocking = waitForData(file->get()); !blocking)
        return std::unexpected(blocking.error());
    return readDescriptor(file->get(), limit);
}

std::expected<SecretBytes, FileFailure> readFileOrPipe(const std::string& path, size_t limit) {
    auto file = openWithoutWaiting(path);
    struct stat status {};
    if (!file) {
        // A socket in the file system cannot be opened; its status still tells what it is.
        if (::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return wrongKind();
        return std::unexpected(file.error());
    }
    const int fd = file->get();
    if (::fstat(fd, &status) != 0) return failure("open", errno);
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) || S_ISSOCK(status.st_mode))
        return wrongKind();

    SecretBytes first;
    if (S_ISFIFO(status.st_mode) && !isAnonymousPipe(fd)) {
        auto bytes = firstFifoBytes(fd);
        if (!bytes) return bytes;
        first = std::move(*bytes);
    }
    if (auto blocking = waitForData(fd); !blocking) return std::unexpected(blocking.error());
    return readRest(fd, limit, std::move(first));
}

}  // namespace tarn
