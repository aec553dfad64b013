// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "common/result.h"

namespace tarn::config {

// The longest line accepted, counting its line feed.
inline constexpr size_t kMaxLineBytes = 65536;

// Fills the buffer with the next bytes of the input; 0 means the end of the input.
using ChunkReader = std::function<Result<size_t>(std::span<char> buffer)>;

using LineHandler = std::function<void(std::string_view line)>;

// Hands each line to `onLine` without its line feed and without one carriage return before it;
// the last line may lack its line feed. A line that does not fit in kMaxLineBytes with its line
// feed stops the reading with an error; so does a failing read, whose error is passed on.
Status scanLines(const ChunkReader& read, const LineHandler& onLine);

}  // namespace tarn::config
