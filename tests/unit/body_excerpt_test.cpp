// SPDX-License-Identifier: Apache-2.0
#include "common/body_excerpt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using tarn::bodyExcerpt;
using tarn::kMaxQuotedBodyBytes;

TEST(BodyExcerpt, CutsAfterTheBoundWithTheCountLeftOut) {
    struct Case {
        const char* what;
        size_t size;
        const char* note;
    };
    const Case cases[] = {
        {"empty", 0, ""},
        {"one byte below", kMaxQuotedBodyBytes - 1, ""},
        {"exactly the bound", kMaxQuotedBodyBytes, ""},
        {"one byte over", kMaxQuotedBodyBytes + 1, "… (не показано байт: 1)"},
        {"a mebibyte over", kMaxQuotedBodyBytes + (1 << 20), "… (не показано байт: 1048576)"},
    };
    for (const auto& c : cases) {
        const std::string body(c.size, 'x');
        const std::string kept(std::min(c.size, kMaxQuotedBodyBytes), 'x');
        EXPECT_EQ(bodyExcerpt(body), kept + c.note) << c.what;
    }
}

TEST(BodyExcerpt, KeepsTheBytesAsTheyCame) {
    // Escaping is the business of whoever shows the message.
    const std::string body = std::string("\x1b[2J\r\n\t\xc2\x9b\xff", 9);
    EXPECT_EQ(bodyExcerpt(body), body);
}

}  // namespace
