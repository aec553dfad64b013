/*
 * Reads a file to its end into a string, or returns which operation failed and why; the path is
 * added only when the failure is turned into text. The file's size is not asked beforehand, so the
 * limit is checked against the bytes that really arrive. The descriptor is held by an object that
 * closes it on each way out.
 */
#include "auth/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "config/os_error.h"

namespace tarn::auth {
namespace {

// Sole owner of a descriptor: a copy would close the same number twice. A negative value, from a
// failed open, is not closed.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::unexpected<FileFailure> failure(std::string operation, int errorNumber) {
    return std::unexpected(FileFailure{std::move(operation), config::osErrorReason(errorNumber)});
}

}  // namespace

std::string FileFailure::text(const std::string& path) const {
    return operation + " " + path + ": " + reason;
}

std::expected<std::string, FileFailure> readWholeFile(const std::string& path, size_t limit) {
    // Non-blocking, so that a FIFO without a writer reads as empty instead of hanging the run.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return failure("open", errno);

    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        // A signal came before any byte was read, so nothing is lost by trying again.
        if (got < 0 && errno == EINTR) continue;
        // As the file is non-blocking, a FIFO with a writer that has sent nothing yet ends here
        // with EAGAIN.
        if (got < 0) return failure("read", errno);
        if (got == 0) return data;
        // Tested before appending, so the data never grows past the limit; a file of exactly that
        // many bytes is accepted.
        if (data.size() + static_cast<size_t>(got) > limit) {
            return std::unexpected(
                FileFailure{"read", "file is larger than " + std::to_string(limit) + " bytes"});
        }
        data.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace tarn::auth
