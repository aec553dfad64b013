// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <functional>

namespace tarn::rulecmd {

using Milliseconds = std::chrono::milliseconds;

// How the lost-update guard tells and spends time: the steady clock and a real sleep in a run, a
// scripted clock in the tests.
struct GuardClock {
    std::function<Milliseconds()> now;
    std::function<void(Milliseconds)> wait;
    std::function<double()> jitter;  // uniform in [0, 1)
};

GuardClock steadyClock();

// The guard waits after each save before it looks again: long enough for a rival that fetched
// before the save to have saved too. A rival's fetch-to-save window is taken to be at most
// kWindowFactor times this run's own (the same gateway, the same rule, the same tool); the floor
// covers a run whose own window was quick, and the ceiling keeps a run bounded in time.
inline constexpr Milliseconds kSettleFloor{1000};
inline constexpr Milliseconds kSettleCeiling{30000};
inline constexpr int kWindowFactor = 3;

// The settle time for this run's longest fetch-to-save window so far, before the jitter.
Milliseconds settleTime(Milliseconds window);

// The settle time with its jitter: between once and twice `settle`, so that runs that met at one
// save drift apart for the next.
Milliseconds jittered(Milliseconds settle, double jitter);

}  // namespace tarn::rulecmd
