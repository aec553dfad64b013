// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/guard_clock.h"

#include <algorithm>
#include <random>
#include <thread>

namespace tarn::rulecmd {

// Supplies the guard's real clock, sleep and random share, and computes its wait: settleTime gives
// the base, jittered lengthens it.
GuardClock steadyClock() {
    return {
        [] {
            return std::chrono::duration_cast<Milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        },
        [](Milliseconds time) { std::this_thread::sleep_for(time); },
        [] {
            static std::mt19937 random(std::random_device{}());
            return std::uniform_real_distribution<double>(0.0, 1.0)(random);
        },
    };
}

Milliseconds settleTime(Milliseconds window) {
    // A window of 200 ms gives 600, raised to 1000; 2 s gives 6 s; 15 s gives 45 s, cut to 30.
    return std::clamp(window * kWindowFactor, kSettleFloor, kSettleCeiling);
}

Milliseconds jittered(Milliseconds settle, double jitter) {
    const double share = std::clamp(jitter, 0.0, 1.0);
    // 6000 ms with a share of 0.25 gives 7500.
    return settle + Milliseconds(static_cast<Milliseconds::rep>(settle.count() * share));
}

}  // namespace tarn::rulecmd
