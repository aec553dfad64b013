// SPDX-License-Identifier: Apache-2.0
#include "common/blank_trim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tarn::trimHttpSpace;
using tarn::trimLineBlanks;
using tarn::trimTrailingLineBlanks;

// Each trim takes off its own blanks and nothing else: not the carriage return (for HTTP), not
// the line feed, vertical tab, form feed or a UTF-8 no-break space.
TEST(BlankTrim, TakesOffOnlyTheBlanksOfItsRule) {
    struct Case {
        std::string text, http, line, trailingLine;
    };
    const Case cases[] = {
        {" \t a b \t ", "a b", "a b", " \t a b"},
        {"\rvalue\r", "\rvalue\r", "value", "\rvalue"},
        {" \r\t", "\r", "", ""},
        {"x\n", "x\n", "x\n", "x\n"},
        {"\vx\f", "\vx\f", "\vx\f", "\vx\f"},
        {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
        {"  ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimHttpSpace(c.text), c.http) << c.text;
        EXPECT_EQ(trimLineBlanks(c.text), c.line) << c.text;
        EXPECT_EQ(trimTrailingLineBlanks(c.text), c.trailingLine) << c.text;
    }
}

}  // namespace
