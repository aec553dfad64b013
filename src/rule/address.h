#pragma once

#include <string>
#include <string_view>

namespace tarn::rule {

// The kind of a sender address, which decides the group member ("m", "i") or the entry type
// ("EMailMask", "CIDR") it is filed under.
enum class AddressKind { Email, Ip };

// The kind as the single-address edits take it: "email" or "ip".
inline std::string_view targetTypeOf(AddressKind kind) {
    return kind == AddressKind::Email ? "email" : "ip";
}

// A sender address as the user typed it: compared byte for byte, never normalised.
struct Address {
    AddressKind kind = AddressKind::Email;
    std::string text;

    friend bool operator==(const Address&, const Address&) = default;
};

}  // namespace tarn::rule
