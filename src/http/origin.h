// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarn::http {

// Whether two absolute addresses share one origin: the same scheme, the same host (letter case
// aside) and the same port, a missing port counting as the scheme's default one. An address
// that does not parse shares an origin with nothing.
bool sameOrigin(std::string_view a, std::string_view b);

// Whether an absolute address uses https; one that does not parse does not.
bool isHttps(std::string_view url);

}  // namespace tarn::http
