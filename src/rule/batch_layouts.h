// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rule/batch_edit.h"
#include "rule/feed_lookup.h"

namespace tarn::rule {

// What a batch edit of either layout works with. The sender list is the one getSenderArray
// gave (null when the rule has none), the feed is the lookup's, and the outcomes are sized to
// it, set beforehand to the outcome of an address that changes nothing.
struct SenderBatch {
    json::Value& rule;
    json::Arena& arena;  // the rule's document's
    json::Value* senders;
    std::span<const Address> feed;
    const FeedLookup& lookup;
    std::vector<EditOutcome>& outcomes;
    std::vector<RemovedGroup>& groupsRemoved;
    // A v3 add counts an address as listed only in the groups this picks; null: in every one.
    const ListedIn* listedIn = nullptr;
};

// An add's outcome for feed position `n`: already present when the rule lists the address or
// an earlier line of the feed added it, otherwise added, and listed from then on. Tells whether
// this line adds it; a line that takes no part adds nothing and keeps its outcome. `listed` is
// indexed by the first feed position of each address.
bool settleAddOutcome(const SenderBatch& batch, size_t n, std::vector<bool>& listed);

// A delete's outcomes, from the feed positions of the addresses the rule held: the first
// occurrence of such an address deleted it, a repeat finds it gone, and one that takes no part
// was not looked for. Tells whether any deleted.
bool settleDeleteOutcomes(const SenderBatch& batch, const std::vector<bool>& found);

// Each fills the outcomes and tells whether the sender list changed.
Result<bool> addToV3(const SenderBatch& batch, const std::string& desc, bool descFlag);
Result<bool> deleteFromV3(const SenderBatch& batch);
Result<bool> addToLegacy(const SenderBatch& batch);
Result<bool> deleteFromLegacy(const SenderBatch& batch);

}  // namespace tarn::rule
