// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "common/secret_bytes.h"

namespace tarn {

// The largest CA file, keytab or krb5.conf read; real ones are a few kilobytes, and the bound
// keeps a path such as /dev/zero from filling memory.
inline constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

struct FileFailure {
    std::string operation;   // "open" or "read"
    std::string reason;      // the system's text, "no such file or directory"
    bool tooLarge = false;   // the file holds more than the limit; `reason` says so
    bool wrongKind = false;  // a device, a socket or a FIFO nobody writes to; `reason` says so
    std::string text(const std::string& path) const;  // "open PATH: reason"
};

// Reads an open file to its end, standard input say, into memory that is wiped when it goes
// away; more than `limit` bytes is a failure.
std::expected<SecretBytes, FileFailure> readDescriptor(int fd, size_t limit);

// Reads the whole file into memory that is wiped when it goes away, as the file may hold
// keys or passwords.
std::expected<SecretBytes, FileFailure> readWholeFile(const std::string& path,
                                                      size_t limit = kMaxFileBytes);

// As readWholeFile, for a file a person names as the data of a run: it must be a regular file
// or a pipe with a writer (a shell's `<(…)` hands one over as /dev/fd/N). A FIFO nobody writes
// to would read as no data at all, and a device or a socket is no such file; all three are
// refused with `wrongKind`.
std::expected<SecretBytes, FileFailure> readFileOrPipe(const std::string& path, size_t limit);

}  // namespace tarn
