// SPDX-License-Identifier: Apache-2.0
#include "rule/dated_edits.h"

#include "rule/end_marker.h"
#include "rule/members.h"

namespace tarn::rule {
namespace {

// Adds addresses under a description that carries an end date, and clears the entries this
// replaces. Both edits add to the target group first and remove from groups of the same
// description afterwards, and the order matters: the removal in addUntil reads the outcomes of the
// add, and the one in syncUntil notes which feed addresses the target group holds. Which groups
// count as already listing an address is decided by the predicate given to the add.
EndMarker markerOf(const json::Value& group) {
    const auto* d = group.isObject() ? group.find("d") : nullptr;
    if (d == nullptr || !d->isString()) return {};
    return readEndMarker(d->text());
}

Result<BatchResult> addToTarget(json::Value& rule, json::Arena& arena, const std::string& target,
                                const FeedLookup& part, const ListedIn& listedIn) {
    auto added = addSendersListedIn(rule, arena, target, part, listedIn);
    if (!added) return std::unexpected(added.error());
    return added;
}

}  // namespace

Result<DatedAdd> addUntil(json::Value& rule, json::Arena& arena, const std::string& desc,
                          std::chrono::year_month_day until, const FeedLookup& part) {
    const auto target = withEndMarker(desc, until);
    // A group that ends too early does not count as listing the address. With an end of 30 June,
    // an address listed only until 31 March is added again, and the removal below then takes out
    // the March entry.
    auto added = addToTarget(rule, arena, target, part, [&](const json::Value& group) {
        return lastsUntil(markerOf(group), until);
    });
    if (!added) return std::unexpected(added.error());
    DatedAdd result{std::move(added->outcomes), std::vector<bool>(part.feed().size()), {}};
    // Picks only dated groups with this same description and an earlier end; groups of other
    // descriptions keep their entries.
    const auto shorter = [&](std::string_view d) {
        const auto marker = readEndMarker(d);
        return marker.kind == EndMarker::Kind::Dated && marker.text == desc &&
               !lastsUntil(marker, until);
    };
    auto removal = removeFromGroups(
        rule, arena, shorter, [&](std::string_view, AddressKind kind, std::string_view text) {
            const size_t n = part.find(kind, text);
            // Only an address this call added loses its shorter entry. One that was already
            // present, because a group lasting long enough lists it, keeps every entry it has.
            if (n == FeedLookup::kNone || result.outcomes[n] != EditOutcome::Added) return false;
            result.extended[n] = true;
            return true;
        });
    if (!removal) return std::unexpected(removal.error());
    result.removal = std::move(*removal);
    return result;
}

Result<DatedSync> syncUntil(json::Value& rule, json::Arena& arena, const std::string& desc,
                            std::chrono::year_month_day until, const FeedIndex& feed) {
    const auto target = withEndMarker(desc, until);
    auto added = addToTarget(rule, arena, target, FeedLookup(feed), [&](const json::Value& group) {
        const auto d = memberAsString(group, "d");
        // Groups of this description with another end do not count, because the removal below
        // empties them: their addresses must be added to the target first or they would be lost. A
        // group of another description counts if it lasts long enough.
        return d == target || (!isOfDescription(d, desc) && lastsUntil(markerOf(group), until));
    });
    if (!added) return std::unexpected(added.error());
    DatedSync result{{std::move(added->outcomes), {}}, std::vector<bool>(feed.feed().size())};
    std::vector<bool> inTarget(feed.feed().size());
    auto removal = removeFromGroups(
        rule, arena, [&](std::string_view d) { return isOfDescription(d, desc); },
        [&](std::string_view d, AddressKind kind, std::string_view text) {
            // Outside the target group every address of this description goes; inside it only
            // those missing from the feed do.
            if (d != target) return true;
            const size_t n = feed.find(kind, text);
            if (n == FeedIndex::kNone) return true;
            inTarget[n] = true;
            return false;
        });
    if (!removal) return std::unexpected(removal.error());
    // An address that the target group holds now did not leave the scope: it moved there from
    // another group of the scope.
    std::erase_if(removal->addresses, [&](const Address& address) {
        const size_t n = feed.find(address.kind, address.text);
        // Relies on inTarget, which is complete only once the removal has run. A feed address
        // dropped from an old group while another description's group covers it is not in the
        // target, so it stays among the removed.
        if (n == FeedIndex::kNone || !inTarget[n]) return false;
        result.moved[n] = true;
        return true;
    });
    result.sync.removal = std::move(*removal);
    return result;
}

}  // namespace tarn::rule
