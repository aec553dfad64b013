// SPDX-License-Identifier: Apache-2.0
#include "common/openssl_error.h"

#include <openssl/err.h>

#include <string>

namespace tarn {

Error opensslError(std::string_view call) {
    const unsigned long code = ERR_get_error();
    std::string reason = "OpenSSL не назвал причину";
    if (code != 0) {
        // Null when no text is registered for the code; the number is shown then.
        const char* text = ERR_reason_error_string(code);
        reason = text != nullptr ? text : "код ошибки OpenSSL " + std::to_string(code);
    }
    ERR_clear_error();
    return Error{std::string(call) + ": " + reason};
}

}  // namespace tarn
