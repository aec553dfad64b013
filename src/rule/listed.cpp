// SPDX-License-Identifier: Apache-2.0
#include "rule/listed.h"

#include "rule/address_value.h"
#include "rule/document.h"
#include "rule/ip_network.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

// Sorts one listed text into the places or the covers of the listing.
class ListingBuilder {
  public:
    // Both references are kept, and value_ may view scratch_, so the listing and the address must
    // outlive the builder and the builder must stay where it was built: in a copy, value_ would
    // still point into the old object.
    ListingBuilder(Listing& listing, const Address& address)
        : listing_(listing), address_(address) {
        // For an e-mail network_ stays empty, which ends consider before the cover test.
        if (address.kind == AddressKind::Ip) network_ = parseIpNetwork(address.text);
        value_ = addressValue(address.kind, address.text, scratch_);
    }

    // `description` is the group's "d" when it is a string, null otherwise.
    void consider(size_t element, std::string_view value,
                  std::optional<std::string_view> description) {
        // An exact match is a place and nothing else; without the return it could also be filed as
        // an equivalent or a cover.
        if (value == address_.text) {
            add(listing_.places, element, value, description);
            return;
        }
        // The listed value gets a scratch buffer of its own, since writing into scratch_ could
        // overwrite the text that value_ views.
        if (!value_.empty() && addressValue(address_.kind, value, listedScratch_) == value_)
            add(listing_.equivalents, element, value, description);
        if (!network_) return;
        const auto listed = parseIpNetwork(value);
        if (listed && coversNetwork(*listed, *network_))
            add(listing_.covers, element, value, description);
    }

  private:
    static void add(std::vector<ListedPlace>& places, size_t element, std::string_view value,
                    std::optional<std::string_view> description) {
        auto& place = places.emplace_back();
        place.element = element;
        place.value = value;
        if (description) place.description = std::string(*description);
    }

    Listing& listing_;
    const Address& address_;
    std::optional<IpNetwork> network_;
    std::string scratch_, listedScratch_;
    std::string_view value_;  // of the address, in scratch_ or its own text
};

std::optional<std::string_view> descriptionOf(const json::Value& group) {
    const auto* d = group.find("d");
    // The kind is tested so that a "d" of "" yields an empty description, distinct from no
    // description.
    if (d == nullptr || !d->isString()) return std::nullopt;
    return d->text();
}

void scanV3(const json::Value& senders, const Address& address, ListingBuilder& builder) {
    const auto& key = v3KeyOf(address.kind);
    const auto groups = senders.elements();
    // Skipped elements count too, so n remains the position in the sender list.
    for (size_t n = 0; n < groups.size(); ++n) {
        const auto* addresses = memberList(groups[n], key);
        if (addresses == nullptr) continue;
        const auto description = descriptionOf(groups[n]);
        for (const auto& item : addresses->elements())
            if (item.isString()) builder.consider(n, item.text(), description);
    }
}

void scanLegacy(const json::Value& senders, const Address& address, ListingBuilder& builder) {
    const auto& type = legacyTypeOf(address.kind);
    const auto entries = senders.elements();
    for (size_t n = 0; n < entries.size(); ++n) {
        if (!entries[n].isObject() || memberAsString(entries[n], "type") != type) continue;
        builder.consider(n, memberAsString(entries[n], "value"), std::nullopt);
    }
}

}  // namespace

Listing findListed(const json::Value& rule, const Address& address) {
    Listing listing{detectRuleVersion(rule), {}, {}, {}};
    const auto* senders = findSenderArray(rule);
    // The layout is already set here, so a rule without senders still reports it.
    if (senders == nullptr) return listing;
    ListingBuilder builder(listing, address);
    if (listing.layout == RuleLayout::Legacy)
        scanLegacy(*senders, address, builder);
    else
        scanV3(*senders, address, builder);
    return listing;
}

}  // namespace tarn::rule
