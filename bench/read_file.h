// SPDX-License-Identifier: Apache-2.0
#pragma once

// The benchmarks' one way to read a rule file: the whole file in one read, as the tool holds an
// answer body.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace bench {

inline bool readFile(const std::string& path, std::string& text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (ok) text.resize(static_cast<size_t>(info.st_size));
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t got = read(fd, text.data() + done, text.size() - done);
        ok = got > 0;
        if (ok) done += static_cast<size_t>(got);
    }
    close(fd);
    return ok;
}

}  // namespace bench
