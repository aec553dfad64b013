// SPDX-License-Identifier: Apache-2.0
// Configuration text read in chunks whose size the first input byte picks. The result must not
// depend on how the bytes arrive, names and values must come out trimmed, and the load must fail
// exactly when some line is too long.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "config/ini.h"
#include "config/line_scanner.h"
#include "config/space.h"

namespace {

bool hasTooLongLine(std::string_view text) {
    size_t lineStart = 0;
    while (true) {
        const size_t feed = text.find('\n', lineStart);
        const size_t end = feed == std::string_view::npos ? text.size() : feed;
        if (end - lineStart >= tarn::config::kMaxLineBytes) return true;
        if (feed == std::string_view::npos) return false;
        lineStart = feed + 1;
    }
}

bool isTrimmed(std::string_view text) { return tarn::config::trimSpace(text) == text; }

void checkTrimmed(const tarn::config::iniFile& ini) {
    for (const auto& [name, section] : ini) {
        if (name.empty() || !isTrimmed(name)) std::abort();
        for (const auto& [key, value] : section) {
            if (!isTrimmed(key) || !isTrimmed(value.view())) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = data[0] % 64 + 1;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string_view rest = text;
    const auto chunked = tarn::config::readINI([&](std::span<char> buffer) -> tarn::Result<size_t> {
        const size_t count = std::min({chunk, buffer.size(), rest.size()});
        if (count > 0) std::memcpy(buffer.data(), rest.data(), count);
        rest.remove_prefix(count);
        return count;
    });
    const auto whole = tarn::config::parseINI(text);

    if (chunked.has_value() != whole.has_value()) std::abort();
    if (whole.has_value() == hasTooLongLine(text)) std::abort();
    if (whole) {
        if (*chunked != *whole) std::abort();
        checkTrimmed(*whole);
    } else if (chunked.error().message != whole.error().message) {
        std::abort();
    }
    return 0;
}
