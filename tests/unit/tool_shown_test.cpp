// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tool/shown.h"
#include "tool/shown_stream.h"

namespace {

using tarn::tool::LineBreaks;
using tarn::tool::shown;

struct Case {
    const char* what;
    std::string text;
    std::string escaped;  // with line feeds and tabs escaped
    std::string kept;     // with line feeds and tabs kept
};

const Case kCases[] = {
    {"plain ASCII and Cyrillic", "ok: Ошибка ~", "ok: Ошибка ~", "ok: Ошибка ~"},
    {"screen clearing", "\x1b[2J\x1b[Hgone", "\\x1b[2J\\x1b[Hgone", "\\x1b[2J\\x1b[Hgone"},
    {"carriage return over a line", "ok\rfake", "ok\\x0dfake", "ok\\x0dfake"},
    {"line feed and tab", "one\n\ttwo", "one\\x0a\\x09two", "one\n\ttwo"},
    {"NUL, bell, the last C0 byte, DEL", std::string("\0\a\x1f\x7f", 4), "\\x00\\x07\\x1f\\x7f",
     "\\x00\\x07\\x1f\\x7f"},
    {"C1 controls, the one-byte CSI among them",
     "\xc2\x80\xc2\x9b"
     "2J\xc2\x9f",
     "\\u0080\\u009b2J\\u009f", "\\u0080\\u009b2J\\u009f"},
    {"U+00A0 is past C1", "\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},
    {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029",
     "\\u2028\\u2029"},
    {"bidi embeddings and overrides",
     "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
     "\\u202a\\u202b\\u202c\\u202d\\u202e", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
    {"bidi isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "\\u2066\\u2067\\u2068\\u2069", "\\u2066\\u2067\\u2068\\u2069"},
    {"neighbours of the bidi controls", "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
     "\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
    {"a raw 0x9b byte",
     "a\x9b"
     "2Jb",
     "a\\x9b2Jb", "a\\x9b2Jb"},
    {"invalid bytes one by one", "\xff\xfe", "\\xff\\xfe", "\\xff\\xfe"},
    {"overlong form", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
    {"encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
    {"truncated sequence before text", "\xe2\x80z", "\\xe2\\x80z", "\\xe2\\x80z"},
    {"four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"backslashes stay", "\\x1b", "\\x1b", "\\x1b"},
    {"empty", "", "", ""},
};

TEST(Shown, EscapesWhatATerminalWouldActOn) {
    for (const auto& c : kCases) {
        EXPECT_EQ(shown(c.text), c.escaped) << c.what;
        EXPECT_EQ(shown(c.text, LineBreaks::Keep), c.kept) << c.what;
        // Escaping what is shown changes nothing more.
        EXPECT_EQ(shown(c.escaped), c.escaped) << c.what;
    }
}

// Every line written to the stream comes out as shown() makes it, however the writes cut it.
TEST(ShownStream, EscapesEveryLineWhateverThePiecesOfTheWrites) {
    std::string text, expected;
    for (const auto& c : kCases) text += c.text + "\n";
    // The stream's line feeds end its lines; each line is shown on its own.
    for (size_t start = 0, feed; (feed = text.find('\n', start)) != std::string::npos;
         start = feed + 1)
        expected += shown(std::string_view(text).substr(start, feed - start)) + "\n";
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, text.size()}) {
        std::ostringstream target;
        {
            tarn::tool::ShownStream stream(target.rdbuf());
            for (size_t at = 0; at < text.size(); at += piece)
                stream << std::string_view(text).substr(at, piece);
        }
        EXPECT_EQ(target.str(), expected) << "pieces of " << piece;
    }
}

TEST(ShownStream, PassesOnALongLineWithoutSplittingACharacter) {
    std::ostringstream target;
    tarn::tool::ShownStream stream(target.rdbuf());
    const std::string line(tarn::tool::ShownBuffer::kMaxHeldBytes - 1, 'a');
    // The bound falls inside the two-byte U+009B: it must be escaped whole, not as two bytes.
    stream << line << "\xc2";
    EXPECT_EQ(target.str(), line);
    stream << "\x9b\n";
    EXPECT_EQ(target.str(), line + "\\u009b\n");
    // A partial line goes out on a flush.
    stream << "\x1b" << std::flush;
    EXPECT_EQ(target.str(), line + "\\u009b\n\\x1b");
}

}  // namespace
