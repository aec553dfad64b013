// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::rulecmd {

// The end of a block as --until names it: a date (YYYY-MM-DD), or a number of days (+Nd) or hours
// (+Nh) from now.
struct EndDate {
    enum class Unit { Date, Days, Hours } unit = Unit::Date;
    std::chrono::year_month_day date;  // Unit::Date
    int64_t count = 0;                 // Unit::Days, Unit::Hours
};

// The farthest end a block may have, in days from today; hours up to as far.
inline constexpr int64_t kMaxEndDays = 3650;
inline constexpr int64_t kMaxEndHours = kMaxEndDays * 24;

// --until's text read, or the refusal of a text of no such form (or out of bounds).
Result<EndDate> readEndDate(std::string_view text);

// The local date of a moment of the system clock.
using LocalDateOf = std::function<std::chrono::year_month_day(std::chrono::sys_seconds)>;

// The day the block ends, at `now`: the date as given; today plus N days; the local date of now
// plus N hours. A date before today or farther than kMaxEndDays from it is refused.
Result<std::chrono::year_month_day> resolveEndDate(const EndDate& end, std::chrono::sys_seconds now,
                                                   const LocalDateOf& localDate);

// --now's text (YYYY-MM-DD, or YYYY-MM-DDTHH:MM), as the local date it names, or its refusal.
Result<std::chrono::year_month_day> readNowDate(std::string_view text);

// The refusal of a value that --until or --now cannot take, for the command line; nothing for any
// other option, a value they take, or an empty one (which leaves the option not given).
std::optional<std::string> timeValueProblem(std::string_view option, std::string_view text);

}  // namespace tarn::rulecmd
