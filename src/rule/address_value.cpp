// SPDX-License-Identifier: Apache-2.0
#include "rule/address_value.h"

#include "common/ascii_case.h"
#include "rule/ip_network.h"

namespace tarn::rule {

bool addressValue(AddressKind kind, std::string_view text, std::string& value) {
    value.clear();
    if (kind == AddressKind::Ip) {
        const auto network = parseIpNetwork(text);
        if (!network) return false;
        value += network->v6 ? '6' : '4';
        value.append(reinterpret_cast<const char*>(network->bytes.data()), network->bytes.size());
        value += static_cast<char>(network->prefix);
        return true;
    }
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) return false;
    value.append(text.substr(0, at + 1));
    for (const char c : text.substr(at + 1)) value += lowerAscii(c);
    return true;
}

bool sameValueOtherForm(AddressKind kind, std::string_view a, std::string_view b) {
    if (a == b) return false;
    std::string first, second;
    return addressValue(kind, a, first) && addressValue(kind, b, second) && first == second;
}

}  // namespace tarn::rule
