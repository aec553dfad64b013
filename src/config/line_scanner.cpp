// SPDX-License-Identifier: Apache-2.0
#include "config/line_scanner.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/wiping_allocator.h"

namespace tarn::config {
namespace {

std::string_view dropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

Status scanLines(const ChunkReader& read, const LineHandler& onLine) {
    // The lines hold passwords: the buffer is wiped when it goes away.
    std::vector<char, WipingAllocator<char>> buffer(kMaxLineBytes);
    size_t start = 0;    // first byte of the line not yet handed out
    size_t scanned = 0;  // bytes before this hold no line feed of the current line
    size_t end = 0;      // end of the bytes read so far
    while (true) {
        const char* data = buffer.data();
        while (true) {
            const void* found = std::memchr(data + scanned, '\n', end - scanned);
            if (found == nullptr) break;
            const size_t feed = static_cast<size_t>(static_cast<const char*>(found) - data);
            onLine(dropCarriageReturn(std::string_view(data + start, feed - start)));
            start = scanned = feed + 1;
        }
        scanned = end;
        if (start > 0) {
            std::memmove(buffer.data(), data + start, end - start);
            end -= start;
            scanned = end;
            start = 0;
        }
        if (end == buffer.size()) {
            return makeError("строка длиннее " + std::to_string(kMaxLineBytes) + " байт");
        }
        auto count = read(std::span<char>(buffer).subspan(end));
        if (!count) return std::unexpected(count.error());
        if (*count > buffer.size() - end)
            return makeError("чтение вернуло больше байт, чем просили");
        if (*count == 0) break;
        end += *count;
    }
    if (end > 0) onLine(dropCarriageReturn(std::string_view(buffer.data(), end)));
    return {};
}

}  // namespace tarn::config
