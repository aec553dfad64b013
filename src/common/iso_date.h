// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// A calendar date as YYYY-MM-DD: four, two and two ASCII digits, and a day that the month has
// (2028-02-29 is one, 2027-02-29 and 2027-04-31 are not).
std::optional<std::chrono::year_month_day> readIsoDate(std::string_view text);

// The date as YYYY-MM-DD; the year is written with four digits (years 0 to 9999).
std::string isoDateText(std::chrono::year_month_day date);

}  // namespace tarn
