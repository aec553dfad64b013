// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::auth {

// "KRB Error: (CODE) NAME description" with the name and description of RFC 4120 section
// 7.5.9, and " - " with the KDC's e-text when it sent one.
std::string kdcErrorText(uint32_t code, std::string_view eText = {});

// The protocol error number behind a library error code, when the code is one of the
// protocol's error numbers.
std::optional<uint32_t> protocolErrorNumber(long libraryCode);

}  // namespace tarn::auth
