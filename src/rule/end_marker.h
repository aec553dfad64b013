// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarn::rule {

// The end of a block, kept in the description ("d") of the group that lists it, so that the
// gateway's own console shows it and it survives any machine: the text, a blank, then
// "[до YYYY-MM-DD]" at the very end ("Инцидент 123 [до 2027-01-09]"). The block is in force
// through that whole day, local time.

// The description of the group that lists a block of `desc` until `until`.
std::string withEndMarker(std::string_view desc, std::chrono::year_month_day until);

struct EndMarker {
    enum class Kind {
        None,      // no "[до " in the description: a group without an end
        Dated,     // the marker at the end, with a calendar date
        Unparsed,  // a "[до " that is no such marker: left alone, reported
    } kind = Kind::None;
    std::string_view text;              // Dated: what comes before the blank and the marker
    std::chrono::year_month_day until;  // Dated: the last day of the block
};

// Reads the marker off a description: the last "[до " in it decides. It is a marker when a blank
// comes before it and a date (readIsoDate) and "]" after it, ending the description; any other
// "[до " ("[до завтра]", "[до 2027-02-30]", one not at the end or without its "]") is Unparsed.
EndMarker readEndMarker(std::string_view desc);

// Whether a description names a group of `desc`: `desc` itself, or `desc` with an end marker.
bool isOfDescription(std::string_view d, std::string_view desc);

// Whether the group of that marker outlasts `until`: one without an end, or one with an end that
// cannot be read (expire never removes it), or a date not before `until`.
bool lastsUntil(const EndMarker& marker, std::chrono::year_month_day until);

}  // namespace tarn::rule
