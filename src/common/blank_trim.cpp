// SPDX-License-Identifier: Apache-2.0
#include "common/blank_trim.h"

namespace tarn {
namespace {

constexpr std::string_view httpSpace = " \t";
constexpr std::string_view lineBlanks = " \t\r";

std::string_view trimEnd(std::string_view text, std::string_view blanks) {
    const size_t last = text.find_last_not_of(blanks);
    // Text that is empty or all blanks gives a default view, whose data pointer is null rather
    // than inside the text.
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trimBoth(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view()
                                           : trimEnd(text.substr(first), blanks);
}

}  // namespace

std::string_view trimHttpSpace(std::string_view text) { return trimBoth(text, httpSpace); }

std::string_view trimLineBlanks(std::string_view text) { return trimBoth(text, lineBlanks); }

std::string_view trimTrailingLineBlanks(std::string_view text) { return trimEnd(text, lineBlanks); }

}  // namespace tarn
