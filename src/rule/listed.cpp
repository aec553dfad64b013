#include "rule/listed.h"

#include "rule/document.h"
#include "rule/ip_network.h"
#include "rule/members.h"
#include "rule/target_tables.h"

namespace tarn::rule {

namespace {

// Sorts one listed text into the places or the covers of the listing.
class ListingBuilder {
  public:
    ListingBuilder(Listing& listing, const Address& address)
        : listing_(listing), address_(address) {
        if (address.kind == AddressKind::Ip) network_ = parseIpNetwork(address.text);
    }

    // `description` is the group's "d" when it is a string, null otherwise.
    void consider(size_t element, const std::string& value, const std::string* description) {
        if (value == address_.text) {
            add(listing_.places, element, value, description);
            return;
        }
        if (!network_) return;
        const auto listed = parseIpNetwork(value);
        if (listed && coversNetwork(*listed, *network_))
            add(listing_.covers, element, value, description);
    }

  private:
    static void add(std::vector<ListedPlace>& places, size_t element, const std::string& value,
                    const std::string* description) {
        auto& place = places.emplace_back();
        place.element = element;
        place.value = value;
        if (description != nullptr) place.description = *description;
    }

    Listing& listing_;
    const Address& address_;
    std::optional<IpNetwork> network_;
};

const std::string* descriptionOf(const json::Value& group) {
    const auto* d = findMember(group, "d");
    return d != nullptr ? d->get_ptr<const std::string*>() : nullptr;
}

void scanV3(const json::Value& senders, const Address& address, ListingBuilder& builder) {
    const auto& key = v3KeyOf(address.kind);
    for (size_t n = 0; n < senders.size(); ++n) {
        const auto* addresses = memberList(senders[n], key);
        if (addresses == nullptr) continue;
        const auto* description = descriptionOf(senders[n]);
        for (const auto& item : *addresses)
            if (const auto* text = item.get_ptr<const std::string*>())
                builder.consider(n, *text, description);
    }
}

void scanLegacy(const json::Value& senders, const Address& address, ListingBuilder& builder) {
    const auto& type = legacyTypeOf(address.kind);
    for (size_t n = 0; n < senders.size(); ++n) {
        if (!senders[n].is_object() || memberAsString(senders[n], "type") != type) continue;
        builder.consider(n, memberAsString(senders[n], "value"), nullptr);
    }
}

}  // namespace

Listing findListed(const json::Value& rule, const Address& address) {
    Listing listing{detectRuleVersion(rule), {}, {}};
    const auto* senders = findSenderArray(rule);
    if (senders == nullptr) return listing;
    ListingBuilder builder(listing, address);
    if (listing.layout == RuleLayout::Legacy)
        scanLegacy(*senders, address, builder);
    else
        scanV3(*senders, address, builder);
    return listing;
}

}  // namespace tarn::rule
