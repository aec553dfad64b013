// SPDX-License-Identifier: Apache-2.0
#include "common/os_error.h"

#include <cstring>

#include "common/ascii_case.h"

namespace tarn {

std::string osErrorReason(int errorNumber) {
    // Copied at once, since a later strerror call may overwrite its buffer.
    std::string reason = std::strerror(errorNumber);
    if (!reason.empty()) reason[0] = lowerAscii(reason[0]);
    return reason;
}

std::string osErrorText(std::string_view operation, std::string_view path, int errorNumber) {
    std::string text(operation);
    text += ' ';
    text.append(path);
    text += ": ";
    text += osErrorReason(errorNumber);
    return text;
}

}  // namespace tarn
