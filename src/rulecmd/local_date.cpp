// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/local_date.h"

#include <ctime>

namespace tarn::rulecmd {

std::chrono::year_month_day localDateOf(std::chrono::sys_seconds moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    // Only a moment beyond the years that struct tm holds fails; its UTC date is as good.
    if (::localtime_r(&seconds, &local) == nullptr)
        return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(moment));
    return std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                       std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                       std::chrono::day(static_cast<unsigned>(local.tm_mday)));
}

std::chrono::sys_seconds systemNow() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

}  // namespace tarn::rulecmd
