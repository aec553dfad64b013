// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/json.h"

namespace tarn::rulecmd {

// Columns of a report counted in characters, not bytes, so Russian words line up too.
size_t displayWidth(std::string_view text);
std::string padRight(std::string_view text, size_t width);
std::string padLeft(std::string_view text, size_t width);

// A text out of the rule as a terminal may show it: as it is when every character is printable,
// otherwise in double quotes with escapes.
std::string shownText(std::string_view text);

// A JSON value as the tool writes it, cut to `maxCharacters` with "…" after the cut.
std::string compactJson(const json::Value& value, size_t maxCharacters);

}  // namespace tarn::rulecmd
