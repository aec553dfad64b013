// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

namespace tarn {

// A byte count as messages show it: "256 МиБ" for whole mebibytes, "1500 байт" otherwise.
std::string sizeText(size_t bytes);

}  // namespace tarn
