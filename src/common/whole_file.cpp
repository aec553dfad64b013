#include "common/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

std::expected<SecretBytes, FileFailure> readDescriptor(int fd, size_t limit) {
    // Read straight into the wiped buffer: a buffer of our own on the stack would keep a copy.
    constexpr size_t chunk = 65536;
    SecretBytes data;
    for (;;) {
        const size_t had = data.size();
        ssize_t got = ::read(fd, data.extend(chunk), chunk);
        const int readError = errno;
        data.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0 && readError == EINTR) continue;
        if (got < 0) return failure("read", readError);
        if (got == 0) return data;
        if (data.size() > limit) {
            return std::unexpected(FileFailure{
                "read", "file is larger than " + std::to_string(limit) + " bytes", true});
        }
    }
}

std::expected<SecretBytes, FileFailure> readWholeFile(const std::string& path, size_t limit) {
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
