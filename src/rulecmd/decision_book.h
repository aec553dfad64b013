// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "crowdsec/decision.h"
#include "crowdsec/local_api.h"
#include "rule/address.h"

namespace tarn::rulecmd {

// The most decisions that the component keeps track of, over all values; past it the component
// stops with an error rather than grow without bound.
inline constexpr size_t kMaxTrackedDecisions = 1'000'000;
// The ids kept of one value's bans; more bans on one value keep it all the same.
inline constexpr size_t kMaxIdsPerValue = 64;

// A decision whose value the feed reader would refuse, left out of the group.
struct SkippedDecision {
    crowdsec::Decision decision;
    std::string reason;
};

// What one answer did to the book.
struct BookChange {
    size_t added = 0;    // values that came to be banned
    size_t removed = 0;  // values banned before and no longer
    std::vector<SkippedDecision> skipped;
};

// The bans that the Local API holds, by value: for each value the ids of the active ban decisions
// known on it. The stream of crowdsec 1.4.6 carries only the longest decision of a value, and
// reports the end of a decision whether or not another still bans its value, so an ended
// decision on a value held here is never taken at its word: the Local API is asked which bans on
// the value remain, and the value goes only when none does.
class DecisionBook {
  public:
    // Makes the book the bans of a startup answer, whatever it held before.
    Result<BookChange> startWith(const crowdsec::StreamAnswer& answer);

    // Applies the decisions made and ended since the last poll; `api` answers for the values
    // whose decisions ended. On an error the book is as it was.
    Result<BookChange> apply(const crowdsec::StreamAnswer& answer, crowdsec::LocalApi& api);

    // The banned values as a feed, in byte order of their texts.
    std::vector<rule::Address> feed() const;

    size_t values() const { return entries_.size(); }
    size_t decisions() const { return decisions_; }

  private:
    struct Entry {
        rule::AddressKind kind;
        std::string scope;         // as the first decision spelled it, for the question
        std::vector<int64_t> ids;  // of the known active bans, at most kMaxIdsPerValue
    };
    using Entries = std::unordered_map<std::string, Entry>;

    // Puts a ban into `entries`; a refused value goes to `change`.
    static Status take(Entries& entries, size_t& decisions, const crowdsec::Decision& decision,
                       BookChange& change);

    Entries entries_;
    size_t decisions_ = 0;  // ids held over all entries
};

// Whether a decision belongs to the group at all: a ban of scope Ip, Range or email (any case).
bool isBanOfAddressScope(const crowdsec::Decision& decision);

}  // namespace tarn::rulecmd
