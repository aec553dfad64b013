// SPDX-License-Identifier: Apache-2.0
#include "config/ini.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/os_error.h"
#include "config/config_file.h"
#include "config/config_status.h"
#include "config/space.h"

namespace tarn::config {
namespace {

// Builds the sections line by line. Key/value lines count only inside a section with a name.
class IniBuilder {
  public:
    void addLine(std::string_view raw) {
        const std::string_view line = trimSpace(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        // A header holds both brackets, so a lone "[" or "]" is never one.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            openSection(trimSpace(line.substr(1, line.size() - 2)));
            return;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || current_ == nullptr) return;
        (*current_)[std::string(trimSpace(line.substr(0, equals)))] =
            SecretBytes(trimSpace(line.substr(equals + 1)));
    }

    iniFile take() { return std::move(file_); }

  private:
    void openSection(std::string_view name) {
        current_ = name.empty() ? nullptr : &file_[std::string(name)];
    }

    iniFile file_;
    iniSection* current_ = nullptr;  // std::map keeps element addresses stable
};

// Errors carry only the reason; the caller names the operation and the path.
Result<size_t> readRetrying(int fd, std::span<char> buffer) {
    while (true) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count >= 0) return static_cast<size_t>(count);
        if (errno != EINTR) return makeError(osErrorReason(errno));
    }
}

}  // namespace

Result<iniFile> readINI(const ChunkReader& read) {
    IniBuilder builder;
    auto scanned = scanLines(read, [&](std::string_view line) { builder.addLine(line); });
    if (!scanned) return std::unexpected(scanned.error());
    return builder.take();
}

Result<iniFile> loadINI(const std::string& path) {
    const auto file = openConfigFile(path);
    if (!file) return std::unexpected(file.error());
    // The status gave the size when the file was opened; counting the bytes read also stops a
    // file that keeps growing.
    size_t total = 0;
    auto ini = readINI([&](std::span<char> buffer) -> Result<size_t> {
        auto count = readRetrying(file->get(), buffer);
        if (count && (total += *count) > kMaxConfigBytes) {
            return std::unexpected(configTooLarge(path));
        }
        return count;
    });
    if (!ini && total > kMaxConfigBytes) return ini;  // the refusal is already complete
    if (!ini) return std::unexpected(wrap("read " + path + ": ", ini.error()));
    return ini;
}

Result<iniFile> parseINI(std::string_view text) {
    return readINI([&](std::span<char> buffer) -> Result<size_t> {
        const size_t count = std::min(buffer.size(), text.size());
        if (count == 0) return count;
        std::memcpy(buffer.data(), text.data(), count);
        text.remove_prefix(count);
        return count;
    });
}

}  // namespace tarn::config
