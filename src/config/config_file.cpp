// SPDX-License-Identifier: Apache-2.0
#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/os_error.h"
#include "config/config_status.h"

namespace tarn::config {
namespace {

// The open failed, so nothing of the file can be read; the path's status only chooses the
// message. A path without a status is not found, whatever the reason; a file that exists but
// may not be opened is judged by its status first, as the user can mend that.
Error openFailure(const std::string& path, int openError) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return Error{"файл конфигурации не найден: " + path};
    if (auto checked = checkConfigStatus(path, status); !checked) return checked.error();
    return Error{osErrorText("open", path, openError)};
}

}  // namespace

Result<FileDescriptor> openConfigFile(const std::string& path) {
    // Non-blocking, so that a FIFO without a writer cannot hold the run in open(); a terminal
    // device must not become the process's controlling terminal.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return std::unexpected(openFailure(path, errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return makeError(osErrorText("stat", path, errno));
    if (auto checked = checkConfigStatus(path, status); !checked) {
        return std::unexpected(checked.error());
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        return makeError(osErrorText("open", path, errno));
    }
    return file;
}

}  // namespace tarn::config
