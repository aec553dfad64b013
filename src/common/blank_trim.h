// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

namespace tarn {

// Trims named for the bytes they take off. The configuration reader trims Unicode white space
// by its own rule; these are for protocol text, where only the bytes named here are blanks.

// Space and horizontal tab at both ends: HTTP's optional white space (RFC 9110, section 5.6.3),
// which is also the WSP around cookie names, values and attributes (RFC 6265, section 5.2).
std::string_view trimHttpSpace(std::string_view text);

// Space, horizontal tab and carriage return: the blanks around a line of a text whose lines may
// end in CR LF once it has been split at the line feeds.
std::string_view trimLineBlanks(std::string_view text);
std::string_view trimTrailingLineBlanks(std::string_view text);

}  // namespace tarn
