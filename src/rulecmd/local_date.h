// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>

namespace tarn::rulecmd {

// The date that the moment falls on in the process's local time (localtime_r: TZ, else the
// system's zone).
std::chrono::year_month_day localDateOf(std::chrono::sys_seconds moment);

// The moment of the system clock now, to the second.
std::chrono::sys_seconds systemNow();

}  // namespace tarn::rulecmd
