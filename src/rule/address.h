// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace tarn::rule {

// The kind of a sender address, which decides the group member ("m", "i") or the entry type
// ("EMailMask", "CIDR") it is filed under (target_tables.h).
enum class AddressKind { Email, Ip };

inline AddressKind otherKind(AddressKind kind) {
    return kind == AddressKind::Email ? AddressKind::Ip : AddressKind::Email;
}

// A sender address as the user typed it: compared byte for byte, never normalised.
struct Address {
    AddressKind kind = AddressKind::Email;
    std::string text;

    friend bool operator==(const Address&, const Address&) = default;
};

}  // namespace tarn::rule
