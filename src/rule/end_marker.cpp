// SPDX-License-Identifier: Apache-2.0
#include "rule/end_marker.h"

#include "common/iso_date.h"

namespace tarn::rule {
namespace {

// Writes and reads the end date kept at the tail of a group's description. The writer and the
// reader share these constants, so a change to the format reaches both. The last two functions
// judge a group by what the reader found.
constexpr std::string_view kOpening = "[до ";
constexpr std::string_view kClosing = "]";
constexpr size_t kDateLength = 10;

}  // namespace

std::string withEndMarker(std::string_view desc, std::chrono::year_month_day until) {
    std::string text(desc);
    text += ' ';
    text += kOpening;
    text += isoDateText(until);
    text += kClosing;
    return text;
}

EndMarker readEndMarker(std::string_view desc) {
    const size_t opening = desc.rfind(kOpening);
    if (opening == std::string_view::npos) return {};
    const EndMarker unparsed{EndMarker::Kind::Unparsed, {}, {}};
    const auto rest = desc.substr(opening + kOpening.size());
    // The test for 0 comes first because desc[opening - 1] needs a character before the marker.
    // For "2027-01-09]" the size is 10 + 1 = 11, so text after the bracket fails here.
    if (opening == 0 || desc[opening - 1] != ' ' || rest.size() != kDateLength + kClosing.size() ||
        !rest.ends_with(kClosing))
        return unparsed;
    const auto date = readIsoDate(rest.substr(0, kDateLength));
    if (!date) return unparsed;
    // The text is a view into `desc`, which must outlive the marker.
    return {EndMarker::Kind::Dated, desc.substr(0, opening - 1), *date};
}

bool isOfDescription(std::string_view d, std::string_view desc) {
    if (d == desc) return true;
    const auto marker = readEndMarker(d);
    return marker.kind == EndMarker::Kind::Dated && marker.text == desc;
}

bool lastsUntil(const EndMarker& marker, std::chrono::year_month_day until) {
    return marker.kind != EndMarker::Kind::Dated ||
           std::chrono::sys_days(marker.until) >= std::chrono::sys_days(until);
}

}  // namespace tarn::rule
