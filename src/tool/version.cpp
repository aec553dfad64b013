// SPDX-License-Identifier: Apache-2.0
#include "tool/version.h"

// The build defines it for this file alone, so a new version recompiles nothing else.
#ifndef TARN_VERSION
#error "TARN_VERSION is defined by the build"
#endif

namespace tarn::tool {

std::string_view projectVersion() { return TARN_VERSION; }

}  // namespace tarn::tool
