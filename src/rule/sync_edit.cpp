// SPDX-License-Identifier: Apache-2.0
#include "rule/sync_edit.h"

#include <algorithm>

#include "rule/feed_lookup.h"

namespace tarn::rule {

// Brings the groups of one description in line with a feed, adding first and removing second, and
// tells from both results whether the rule changed.
bool SyncResult::changesRule() const {
    return std::ranges::any_of(outcomes, [](EditOutcome o) { return o == EditOutcome::Added; }) ||
           !removal.addresses.empty() || !removal.groups.empty();
}

Result<SyncResult> syncSenders(json::Value& rule, json::Arena& arena, const std::string& desc,
                               const FeedIndex& feed) {
    SilentStream silent;
    auto added = editSenders(rule, arena, EditAction::Add, desc, true, FeedLookup(feed), silent);
    if (!added) return std::unexpected(added.error());
    // Removing comes last: run first, it could empty and drop a managed group that the adds would
    // otherwise have filled.
    auto removal =
        removeFromManagedGroups(rule, arena, desc, [&](AddressKind kind, std::string_view text) {
            return feed.find(kind, text) == FeedIndex::kNone;
        });
    if (!removal) return std::unexpected(removal.error());
    return SyncResult{std::move(added->outcomes), std::move(*removal)};
}

}  // namespace tarn::rule
