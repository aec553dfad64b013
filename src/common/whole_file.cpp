#include "common/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_descriptor.h"
#include "common/os_error.h"

namespace tarn {
namespace {

std::unexpected<FileFailure> failure(std::string operation, int errorNumber) {
    return std::unexpected(FileFailure{std::move(operation), osErrorReason(errorNumber)});
}

}  // namespace

std::string FileFailure::text(const std::string& path) const {
    return operation + " " + path + ": " + reason;
}

std::expected<std::string, FileFailure> readDescriptor(int fd, size_t limit) {
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure("read", errno);
        if (got == 0) return data;
        if (data.size() + static_cast<size_t>(got) > limit) {
            return std::unexpected(FileFailure{
                "read", "file is larger than " + std::to_string(limit) + " bytes", true});
        }
        data.append(buffer, static_cast<size_t>(got));
    }
}

std::expected<std::string, FileFailure> readWholeFile(const std::string& path, size_t limit) {
    // Opened non-blocking, so that a FIFO without a writer reads as empty instead of hanging
    // the run; read blocking, so that a pipe whose writer is still busy is read to its end.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return failure("open", errno);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
        return failure("open", errno);

    return readDescriptor(file.get(), limit);
}

}  // namespace tarn
