// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/run_changes.h"

namespace tarn::rulecmd {

// Boils the result of each kind of saving run down to one ChangeSummary: addresses added,
// addresses removed and the number of groups removed. Apply and sync report outcomes by position,
// so outcome n belongs to feed line n and the feed must be the very one the run used, in the same
// order. Outcomes other than Added or Deleted leave no trace in the summary.
ChangeSummary applyChange(const ApplyRequest& request, const ApplyResult& result) {
    ChangeSummary change;
    for (size_t n = 0; n < result.outcomes.size(); ++n) {
        if (result.outcomes[n] == rule::EditOutcome::Added) change.added.add(request.feed[n].text);
        if (result.outcomes[n] == rule::EditOutcome::Deleted)
            change.removed.add(request.feed[n].text);
    }
    change.groupsRemoved = result.groupsRemoved.size();
    return change;
}

ChangeSummary syncChange(const SyncRequest& request, const SyncOutcome& outcome) {
    ChangeSummary change;
    for (size_t n = 0; n < outcome.outcomes.size(); ++n) {
        if (outcome.outcomes[n] == rule::EditOutcome::Added) change.added.add(request.feed[n].text);
    }
    // Removed addresses come from the removal itself, since those a sync takes out are the ones
    // its feed does not list.
    for (const auto& address : outcome.removal.addresses) change.removed.add(address.text);
    change.groupsRemoved = outcome.removal.groups.size();
    return change;
}

ChangeSummary expireChange(const ExpireOutcome& outcome) {
    ChangeSummary change;
    for (const auto& address : outcome.expiry.addresses) change.removed.add(address.text);
    change.groupsRemoved = outcome.expiry.expired.size();
    return change;
}

ChangeSummary restoreChange(const rule::SenderDifference& senders) {
    ChangeSummary change;
    for (const auto& address : senders.addressesBack) change.added.add(address.text);
    for (const auto& address : senders.addressesGone) change.removed.add(address.text);
    change.groupsRemoved = senders.groupsGone.size();
    return change;
}

}  // namespace tarn::rulecmd
