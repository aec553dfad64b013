// SPDX-License-Identifier: Apache-2.0
#include "rule/target_tables.h"

namespace tarn::rule {

// The texts are kept as strings because the member lookups of the edits take them so.
const std::string& v3KeyOf(AddressKind kind) {
    static const std::string email = "m", ip = "i";
    return kind == AddressKind::Email ? email : ip;
}

const std::string& legacyTypeOf(AddressKind kind) {
    static const std::string email = "EMailMask", ip = "CIDR";
    return kind == AddressKind::Email ? email : ip;
}

}  // namespace tarn::rule
