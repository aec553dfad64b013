// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "json/json.h"
#include "rulecmd/guard_clock.h"
#include "tool/rule_store.h"

namespace tarn::rulecmd {

// Saves of one run at most, the first included, before it gives up on a rule that another writer
// keeps changing.
inline constexpr int kMaxSaves = 5;

// What the guard leaves of a run's saves.
struct GuardedSaves {
    bool saved = false;
    int attempts = 0;         // saves made
    Milliseconds settled{0};  // the time the guard waited before its looks, in all
    json::Document answer;    // the answer to the last save; a null root when nothing was saved
    json::Document rule;      // the rule as last fetched (the root), edited
};

// Edits a freshly fetched rule for what of the run's change does not hold there, and names
// those addresses; none when the change holds.
using Reapply = std::function<Result<std::vector<std::string>>(json::Document& fresh)>;

// The lost-update guard. The gateway has no conditional save, so a rival that fetched before this
// run's save may still save its older copy after it; the guard waits that out before it looks.
// Saves `saves.rule` (fetched when the clock read `fetched`), then: waits the settle time
// (settleTime of the run's longest fetch-to-save window, jittered), fetches the rule again, and
// when `reapply` finds some of the change not holding there, saves that fresh rule and looks the
// same way; up to kMaxSaves saves in all. A change reported saved held at a look made after the
// settle time. `notHeld` names what did not hold in the message of a run that gives up
// ("не добавлены", "не удалены").
Status guardSaves(tool::RuleStore& store, const GuardClock& clock, Milliseconds fetched,
                  const Reapply& reapply, const char* notHeld, GuardedSaves& saves);

}  // namespace tarn::rulecmd
