// SPDX-License-Identifier: Apache-2.0
#include "common/size_text.h"

namespace tarn {

// Shortens only exact, non-zero mebibyte counts: 1048576 gives "1 МиБ", while 1048577 stays
// "1048577 байт".
std::string sizeText(size_t bytes) {
    constexpr size_t mebibyte = 1u << 20;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " МиБ";
    return std::to_string(bytes) + " байт";
}

}  // namespace tarn
