// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace tarn {

// The system's text for an error number, starting in lower case: "no such file or directory".
std::string osErrorReason(int errorNumber);

// An operating-system failure in the usual "open PATH: no such file or directory" form.
std::string osErrorText(std::string_view operation, std::string_view path, int errorNumber);

}  // namespace tarn
