/*
 * Checks how a body is made fit to be quoted on a terminal: control bytes are replaced by visible
 * escapes, and a long body is cut with a note of how many bytes were left out. Both tests run a
 * table of cases through quotedBody and name the failing case by its description. The last check
 * joins the two rules, with a body that is both over the bound and made only of control bytes.
 */
#include "common/terminal_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using tarn::kMaxQuotedBodyBytes;
using tarn::quotedBody;

TEST(QuotedBody, EscapesControlsOtherThanLineFeedAndTab) {
    struct Case {
        const char* what;
        std::string body;
        std::string shown;
    };
    // Only bytes below 0x20, other than line feed and tab, and 0x7f are escaped, each as \x and
    // two digits. Bytes from 0x80 up pass unchanged, whether or not they are valid UTF-8. The case
    // with NUL gives its length of 6, since a plain literal would end at the first byte, and "2J"
    // is joined separately because its 2 would be read into the hex escape.
    const Case cases[] = {
        {"screen clearing", "\x1b[2J\x1b[Hgone", "\\x1b[2J\\x1b[Hgone"},
        {"carriage return over a line", "ok\rfake", "ok\\x0dfake"},
        {"line feed and tab kept", "line one\n\tline two\n", "line one\n\tline two\n"},
        {"DEL", "a\x7fz", "a\\x7fz"},
        {"NUL, bell, backspace, vertical tab, form feed and the last C0 byte",
         std::string("\0\a\b\v\f\x1f", 6), "\\x00\\x07\\x08\\x0b\\x0c\\x1f"},
        {"space and tilde are text", " ~", " ~"},
        {"Cyrillic kept", "Ошибка сохранения", "Ошибка сохранения"},
        {"invalid UTF-8 kept", "\xff\xfe\xc3(\x80\xed\xa0\x80", "\xff\xfe\xc3(\x80\xed\xa0\x80"},
        {"a UTF-8 encoded C1 control kept as it came", std::string("\xc2\x9b") + "2J",
         std::string("\xc2\x9b") + "2J"},
        {"backslash kept", "\\x1b", "\\x1b"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quotedBody(c.body), c.shown) << c.what;
}

TEST(QuotedBody, CutsAfterTheBoundWithTheCountLeftOut) {
    struct Case {
        const char* what;
        size_t size;
        const char* note;
    };
    // The note appears only past the bound, and its number is the body's size less the bound: 1 <<
    // 20 bytes over gives 1048576.
    const Case cases[] = {
        {"one byte below", kMaxQuotedBodyBytes - 1, ""},
        {"exactly the bound", kMaxQuotedBodyBytes, ""},
        {"one byte over", kMaxQuotedBodyBytes + 1, "… (не показано байт: 1)"},
        {"a mebibyte over", kMaxQuotedBodyBytes + (1 << 20), "… (не показано байт: 1048576)"},
    };
    for (const auto& c : cases) {
        const std::string body(c.size, 'x');
        const std::string kept(std::min(c.size, kMaxQuotedBodyBytes), 'x');
        EXPECT_EQ(quotedBody(body), kept + c.note) << c.what;
    }

    // The bound counts the body's bytes, not the four times longer escaped text.
    std::string escaped;
    // Each escape byte becomes four characters, so the shown text is four times the bound, and
    // still only the one byte past it is left out.
    for (size_t i = 0; i < kMaxQuotedBodyBytes; ++i) escaped += "\\x1b";
    EXPECT_EQ(quotedBody(std::string(kMaxQuotedBodyBytes + 1, '\x1b')),
              escaped + "… (не показано байт: 1)");
}

}  // namespace
