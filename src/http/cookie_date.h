// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn::http {

// Parses the date of a cookie's Expires attribute by the algorithm of RFC 6265 section 5.1.1,
// which accepts the many formats servers send. Gives seconds since the epoch, UTC.
std::optional<int64_t> parseCookieDate(std::string_view text);

}  // namespace tarn::http
