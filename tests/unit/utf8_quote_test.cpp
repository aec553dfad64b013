// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "common/quote.h"

namespace {

TEST(Quote, EscapesLikeTheRefusalMessages) {
    struct Case {
        std::string in, out;
    };
    // "\xff" and "a" are separate literals because a hex escape would otherwise take the a as
    // another digit.
    const Case cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\t\n\r\x01\x7f", "\"\\t\\n\\r\\x01\\x7f\""},
        {"при", "\"при\""},
        {"\xff"
         "a",
         "\"\\xffa\""},
        {"\xe2\x80\xa8", "\"\\u2028\""},
    };
    for (const auto& c : cases) EXPECT_EQ(tarn::quote(c.in), c.out) << c.in;
}

}  // namespace
