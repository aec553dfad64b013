// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarn::tool {

// The project's version as the build names it (the CMake project version, which the Debian
// changelog and the manual pages carry too): one number for both commands.
std::string_view projectVersion();

}  // namespace tarn::tool
