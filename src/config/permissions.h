#pragma once

#include <string>

#include "common/result.h"

namespace tarn::config {

// The file holds credentials: refused when the group or others have any permission bit.
// Symbolic links are followed.
Status checkConfigPermissions(const std::string& path);

}  // namespace tarn::config
