// SPDX-License-Identifier: Apache-2.0
// Cutting a report's line to a terminal's width: columns as the terminal shows the escaped text,
// continuations under the value's column, and never a cut inside a character or an escape.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "rulecmd/line_wrap.h"
#include "rulecmd/terminal_width.h"

namespace {

using tarn::rulecmd::shownColumns;
using tarn::rulecmd::wrapShownLine;

TEST(RulecmdLineWrap, ColumnsOfTheShownText) {
    struct Case {
        std::string text;
        size_t columns;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"абв", 3},
        {"漢字", 4},
        {"a😀", 3},
        {"\\x1b", 4},
        {"\\u009b\\U0010ffff", 16},
        {"\\\\x41", 5},
        // A combining mark counts as a column of its own: a line cut early, never late.
        {"e\xcc\x81", 2},
        {"\xff", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(shownColumns(c.text), c.columns) << c.text;
}

TEST(RulecmdLineWrap, CutsAtBlanksCharactersAndWholeEscapes) {
    struct Case {
        std::string text;
        size_t columns, indent;
        std::string wrapped;
    } cases[] = {
        {"abcdef", 6, 0, "abcdef"},
        {"abcdefgh", 3, 0, "abc\ndef\ngh"},
        {"ab  cdefghij", 8, 4, "ab  cdef\n    ghij"},
        // The blanks of the lead are no place to break: the value would start no further left.
        {"ab  cdefghijklmn", 8, 4, "ab  cdef\n    ghij\n    klmn"},
        {"12  word word word", 10, 4, "12  word \n    word \n    word"},
        {"абвгде", 4, 0, "абвг\nде"},
        {"  абвгде", 5, 2, "  абв\n  где"},
        {"漢字漢字", 5, 0, "漢字\n漢字"},
        {"a😀b", 2, 0, "a\n😀\nb"},
        // An escape is one unit: cut before it, never inside it.
        {"ab\\x1bcd", 4, 0, "ab\n\\x1b\ncd"},
        {"x \\x1b\\x1b", 6, 2, "x \\x1b\n  \\x1b"},
        // A unit wider than the room gets a line of its own.
        {"a\\u009bb", 4, 0, "a\n\\u009b\nb"},
        {"\\U0001f600", 3, 0, "\\U0001f600"},
        // A quoted backslash is the pair; the letters after it are text.
        {"\\\\x41", 3, 0, "\\\\x\n41"},
        {"\\\"a\\\"", 3, 0, "\\\"a\n\\\""},
        // An escape cut short at the end of the text, and a byte that is no UTF-8.
        {"ab\\x1", 3, 0, "ab\n\\x1"},
        {"a\xff"
         "b",
         2, 0, "a\xff\nb"},
        // An indent of more than half the width is dropped.
        {"abcdefghijklmn", 10, 6, "abcdefghij\nklmn"},
        {"abc", 0, 0, "abc"},
        {"", 5, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.columns));
        const auto wrapped = wrapShownLine(c.text, c.columns, c.indent);
        EXPECT_EQ(wrapped, c.wrapped);
        // Nothing is lost or added but the line feeds and the indents.
        const size_t indent = c.indent * 2 > c.columns ? 0 : c.indent;
        std::string joined;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
            auto piece = wrapped.substr(start, end - start);
            if (!first) {
                ASSERT_EQ(piece.substr(0, indent), std::string(indent, ' '));
                piece.erase(0, indent);
            }
            joined += piece;
            if (end == wrapped.size()) break;
            start = end + 1;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(RulecmdTerminalWidth, TheTerminalsSizeThenColumnsOnlyForATerminalWithout) {
    int controller = -1, terminal = -1;
    ASSERT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
    const auto setColumns = [&](unsigned short columns) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    };
    using tarn::rulecmd::kMaxTerminalColumns, tarn::rulecmd::terminalWidth;
    setColumns(37);
    EXPECT_EQ(terminalWidth(terminal, nullptr), 37u);
    EXPECT_EQ(terminalWidth(terminal, "120"), 37u);
    setColumns(60000);
    EXPECT_EQ(terminalWidth(terminal, nullptr), kMaxTerminalColumns);
    setColumns(0);
    EXPECT_EQ(terminalWidth(terminal, "91"), 91u);
    EXPECT_EQ(terminalWidth(terminal, "99999"), kMaxTerminalColumns);
    for (const char* refused : {"", "0", "-5", "80x", " 80", "1234567890", "８０"})
        EXPECT_EQ(terminalWidth(terminal, refused), std::nullopt) << refused;
    EXPECT_EQ(terminalWidth(terminal, nullptr), std::nullopt);
    ::close(controller);
    ::close(terminal);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(terminalWidth(pipe[1], "91"), std::nullopt);
    ::close(pipe[0]);
    ::close(pipe[1]);
}

}  // namespace
