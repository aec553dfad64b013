// SPDX-License-Identifier: Apache-2.0
#include "common/body_excerpt.h"

namespace tarn {

std::string bodyExcerpt(std::string_view body) {
    if (body.size() <= kMaxQuotedBodyBytes) return std::string(body);
    return std::string(body.substr(0, kMaxQuotedBodyBytes)) +
           "… (не показано байт: " + std::to_string(body.size() - kMaxQuotedBodyBytes) + ")";
}

}  // namespace tarn
