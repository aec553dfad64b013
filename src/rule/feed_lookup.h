#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "rule/address.h"

namespace tarn::rule {

// The addresses of a feed by kind and text, so that a batch edit walks the rule once and asks of
// each address in it whether the feed names it. Indexing the feed rather than the rule keeps the
// memory in proportion to the feed, however large the rule. The texts are the feed's own, which
// must outlive the lookup.
class FeedLookup {
  public:
    explicit FeedLookup(std::span<const Address> feed);

    // The feed position where the address first occurs.
    std::optional<size_t> find(AddressKind kind, std::string_view text) const;

    // The feed position of the first address of that kind.
    std::optional<size_t> firstOf(AddressKind kind) const;

  private:
    using Positions = std::unordered_map<std::string_view, size_t>;

    const Positions& positionsOf(AddressKind kind) const;

    Positions emails_, ips_;
    std::optional<size_t> firstEmail_, firstIp_;
};

}  // namespace tarn::rule
