// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "common/file_descriptor.h"
#include "common/result.h"

namespace tarn::config {

// Opens the configuration file once, following symbolic links, and tests the status of that
// very descriptor (checkConfigStatus), so that the file which passed the tests is the file that
// is read: swapping a link between the test and the reading cannot slip in another file. The
// descriptor is left for blocking reads. A path that does not exist is reported as
// "файл конфигурации не найден: PATH".
Result<FileDescriptor> openConfigFile(const std::string& path);

}  // namespace tarn::config
