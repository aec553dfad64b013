// SPDX-License-Identifier: Apache-2.0
#include "rule/address_value.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

#include "common/ascii_case.h"
#include "rule/ip_network.h"

namespace tarn::rule {
namespace {

// Reduces an address to bytes that are equal for every form of the same value, and tells whether a
// text is already in its canonical form. An IP goes through parseIpNetwork in both cases, while an
// e-mail address is only scanned for capitals in its domain. An empty view stands for no value
// throughout.
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

std::string_view ipValue(std::string_view text, std::string& scratch) {
    const auto network = parseIpNetwork(text);
    if (!network) return {};
    // An IPv4 value is short enough to stay inside the string, without an allocation.
    scratch.clear();
    scratch += network->v6 ? '6' : '4';
    scratch.append(reinterpret_cast<const char*>(network->bytes.data()), network->v6 ? 16 : 4);
    scratch += static_cast<char>(network->prefix);
    return scratch;
}

}  // namespace

std::string_view addressValue(AddressKind kind, std::string_view text, std::string& scratch) {
    if (kind == AddressKind::Ip) return ipValue(text, scratch);
    const auto at = text.rfind('@');
    if (at == std::string_view::npos) return {};
    const auto domain = text.substr(at + 1);
    if (std::ranges::none_of(domain, isCapital)) return text;
    scratch.assign(text);
    for (size_t n = at + 1; n < scratch.size(); ++n) scratch[n] = lowerAscii(scratch[n]);
    return scratch;
}

bool isCanonicalForm(AddressKind kind, std::string_view text) {
    if (kind == AddressKind::Email) {
        // One pass over the domain alone, from the end: a rule is mostly e-mail addresses.
        for (auto c = text.rbegin(); c != text.rend() && *c != '@'; ++c)
            if (isCapital(*c)) return text.find('@') == std::string_view::npos;
        return true;
    }
    if (text.find(':') == std::string_view::npos) return !text.ends_with("/32");
    const auto network = parseIpNetwork(text);
    if (!network) return true;
    char written[INET6_ADDRSTRLEN];
    if (::inet_ntop(AF_INET6, network->bytes.data(), written, sizeof written) == nullptr)
        return true;
    const std::string_view address(written);
    if (network->prefix == 128) return text == address;
    // For "2001:db8::/32" the rest after the address must be exactly "/32".
    return text.starts_with(address) &&
           text.substr(address.size()) == "/" + std::to_string(network->prefix);
}

bool sameValueOtherForm(AddressKind kind, std::string_view a, std::string_view b) {
    if (a == b) return false;
    std::string first, second;
    const auto valueA = addressValue(kind, a, first);
    // Two texts without a value would both give empty views, hence the emptiness check. Each side
    // has its own scratch string because valueA may point into the first.
    return !valueA.empty() && valueA == addressValue(kind, b, second);
}

}  // namespace tarn::rule
