// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// Double-quoted form with escapes, as the tool shows refused values and principals:
// printable UTF-8 is kept, control characters and invalid bytes are escaped.
std::string quote(std::string_view text);

}  // namespace tarn
