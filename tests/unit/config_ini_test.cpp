// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "common/os_error.h"
#include "common/utf8.h"
#include "config/config.h"
#include "config/ini.h"
#include "config/line_scanner.h"
#include "config/space.h"
#include "config_test_files.h"

namespace {

using tarn::config::iniFile;
using tarn::config::loadINI;

// Tests the INI reader in layers: trimSpace on single strings, scanLines over scripted reads, and
// parseINI and loadINI on whole texts. Bytes are cut into lines, lines are trimmed and sorted into
// headers, keys and ignored text, and the result is a map from section name to its keys and
// values. The tables here and in the line limit test run each text through loadINI from a file and
// through parseINI from memory, so the two must agree on what they accept. The last test covers
// the wording of system errors that such loads report.
TEST(LoadINI, ReadsSectionsKeysAndValues) {
    struct Case {
        const char* what;
        std::string text;
        iniFile expected;
    };
    const Case cases[] = {
        {"plain",
         "[tarn]\nhost = gw:8443\nauth_type=local\n",
         {{"tarn", {{"host", "gw:8443"}, {"auth_type", "local"}}}}},
        {"last line without line feed", "[a]\nk=v", {{"a", {{"k", "v"}}}}},
        {"crlf line ends", "[a]\r\nk=v\r\n\r\nj = w \r\n", {{"a", {{"k", "v"}, {"j", "w"}}}}},
        {"comments", "; c\n# c\n[a]\n;k=x\n  #k=y\nk=z\n", {{"a", {{"k", "z"}}}}},
        {"value keeps = ; # quotes and backslashes",
         "[a]\nk = x=y ; z # \"w\\\" \n",
         {{"a", {{"k", "x=y ; z # \"w\\\""}}}}},
        {"empty key and empty value", "[a]\n=v\nk=\n", {{"a", {{"", "v"}, {"k", ""}}}}},
        {"line without = is ignored", "[a]\njust text\n", {{"a", {}}}},
        {"header alone opens the section", "[a]\n", {{"a", {}}}},
        {"header name trimmed", "[ \ttarn  ]\nk=v\n", {{"tarn", {{"k", "v"}}}}},
        {"names are case-sensitive",
         "[TARN]\nHost=h\n[tarn]\nhost=g\n",
         {{"TARN", {{"Host", "h"}}}, {"tarn", {{"host", "g"}}}}},
        {"keys before the first header are dropped", "k=v\n[a]\nj=w\n", {{"a", {{"j", "w"}}}}},
        {"repeated section merges, later value wins",
         "[a]\nk=1\nx=1\n[b]\nk=2\n[a]\nk=3\n",
         {{"a", {{"k", "3"}, {"x", "1"}}}, {"b", {{"k", "2"}}}}},
        {"empty-named header drops keys until the next named one",
         "[a]\nk=1\n[ ]\nk=2\n[]\nj=3\n[a]\nm=4\n",
         {{"a", {{"k", "1"}, {"m", "4"}}}}},
        {"header followed by a comment is no header",
         "[a]\nk=1\n[b] ; c\nk2=2\n",
         {{"a", {{"k", "1"}, {"k2", "2"}}}}},
        {"commented header before any section", "[b] ; c\nk=1\n", {}},
        {"lone [ is no header", "[a]\n[\nk=1\n", {{"a", {{"k", "1"}}}}},
        {"lone [ before any section", "[\nk=1\n", {}},
        {"lone [ with = is a key", "[a]\n[=x\n", {{"a", {{"[", "x"}}}}},
        {"lone ] is ignored", "[a]\n]\n", {{"a", {}}}},
        {"brackets inside a header",
         "[[a]]\nk=1\n[a]]\nj=2\n",
         {{"[a]", {{"k", "1"}}}, {"a]", {{"j", "2"}}}}},
        {"unclosed header with = is a key", "[a]\n[b=c\n", {{"a", {{"[b", "c"}}}}},
        {"bracketed line is a header even with =",
         "[a]\n[b]=c]\nk=v\n",
         {{"a", {}}, {"b]=c", {{"k", "v"}}}}},
        {"byte-order mark is not white space", "\xEF\xBB\xBF[tarn]\nhost=h\n", {}},
        {"byte-order mark inside a value",
         "[a]\nk=\xEF\xBB\xBFv\n",
         {{"a", {{"k", "\xEF\xBB\xBFv"}}}}},
        {"unicode spaces are trimmed",
         "\xC2\xA0[\xE3\x80\x80tarn\xE2\x80\x8A]\xE1\x9A\x80\n"
         "\xE2\x80\x80host\xE2\x80\xAF=\xC2\x85value\xE2\x81\x9F\xE2\x80\xA8\xE2\x80\xA9\n",
         {{"tarn", {{"host", "value"}}}}},
        {"vertical tab and form feed are trimmed", "[a]\n\v\fk\f=\vv\v\n", {{"a", {{"k", "v"}}}}},
        {"zero-width space is kept",
         "[a]\nk=\xE2\x80\x8Bv\xE2\x80\x8B\n",
         {{"a", {{"k", "\xE2\x80\x8Bv\xE2\x80\x8B"}}}}},
        {"stray bytes of a space encoding are kept",
         "[a]\nk=\x85v\xA0\n",
         {{"a", {{"k", "\x85v\xA0"}}}}},
        {"truncated space encoding is kept", "[a]\nk=v\xE2\x80\n", {{"a", {{"k", "v\xE2\x80"}}}}},
        {"NUL bytes are text",
         std::string("[a]\nk=v\0w\n", 10),
         {{"a", {{"k", std::string("v\0w", 3)}}}}},
        {"empty file", "", {}},
    };
    const ScratchDir dir;
    for (const auto& c : cases) {
        const auto loaded = loadINI(dir.write("conf", c.text));
        ASSERT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message;
        EXPECT_EQ(*loaded, c.expected) << c.what;
        const auto parsed = tarn::config::parseINI(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.what;
        EXPECT_EQ(*parsed, c.expected) << c.what;
    }
}

TEST(LoadINI, LinesUpToTheLimitAreReadAndALongerOneFailsTheLoad) {
    constexpr size_t kLimit = tarn::config::kMaxLineBytes;
    // With the limit at 65536 this is 65533 bytes: 2 for k= and 1 for the line feed make up the
    // rest.
    const std::string value(kLimit - 3, 'v');  // "k=" + value + "\n" is exactly the limit
    // One byte less makes room for a carriage return: 2 + 65532 + 2 is again 65536.
    const std::string shorter = value.substr(1);
    const ScratchDir dir;
    const std::string path = dir.path("conf");
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> valueOfK;  // absent: the load fails
    };
    // The place of the line feed is counted even when the last line has none: k= and value make
    // 65535 bytes and pass, while one more byte makes 65536 and fails. A carriage return counts
    // towards the limit although it is not part of the value. The limit holds for each line and
    // not for the sum, as the case with several full lines shows.
    const Case cases[] = {
        {"limit with line feed", "[a]\nk=" + value + "\n[b]\n", value},
        {"limit without line feed at the end", "[a]\nk=" + value, value},
        {"one more byte with line feed", "[a]\nk=" + value + "w\n[b]\n", std::nullopt},
        {"one more byte without line feed", "[a]\nk=" + value + "w", std::nullopt},
        {"carriage return counts", "[a]\nk=" + shorter + "\r\n", shorter},
        {"carriage return one over", "[a]\nk=" + value + "\r\n", std::nullopt},
        {"long line far into the file", std::string(200000, '\n') + "[a]\nk=" + value + "ww\n",
         std::nullopt},
        {"many lines at the limit",
         "[a]\nk=" + shorter + "\n" + "k=" + value + "\n" + "k=" + value + "\n" + "j=1\n", value},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, the one path points to.
        dir.write("conf", c.text);
        const auto loaded = loadINI(path);
        if (c.valueOfK) {
            ASSERT_TRUE(loaded.has_value()) << c.what << ": " << loaded.error().message;
            EXPECT_EQ(loaded->at("a").at("k"), *c.valueOfK) << c.what;
        } else {
            ASSERT_FALSE(loaded.has_value()) << c.what;
            // The limit is reported in the form of a read error, with the path in front, because
            // it is found while the file is being read.
            EXPECT_EQ(loaded.error().message, "read " + path + ": строка длиннее 65536 байт")
                << c.what;
        }
        // Only success or failure is compared: the expected message contains the file's path,
        // which parseINI is not given.
        EXPECT_EQ(tarn::config::parseINI(c.text).has_value(), c.valueOfK.has_value()) << c.what;
    }
}

TEST(ScanLines, LinesSpanningManySmallReadsComeOutWhole) {
    const std::string text = "first\r\n\nsecond line\nx\r\r\nlast";
    size_t offset = 0;
    std::vector<std::string> lines;
    const auto scanned = tarn::config::scanLines(
        [&](std::span<char> buffer) -> tarn::Result<size_t> {
            // Returning 0 tells scanLines that the input has ended. Otherwise one byte is given
            // per call, so each line has to be put together from many reads.
            if (offset == text.size() || buffer.empty()) return 0;
            buffer[0] = text[offset++];
            return 1;
        },
        [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_TRUE(scanned.has_value());
    // Only one carriage return before the line feed is dropped, so x\r\r\n leaves x\r. The empty
    // line is delivered too, and so is the last line, which has no line feed.
    const std::vector<std::string> expected = {"first", "", "second line", "x\r", "last"};
    EXPECT_EQ(lines, expected);
}

TEST(ScanLines, ReadErrorStopsTheScanAndIsPassedOn) {
    int calls = 0;
    std::vector<std::string> lines;
    const auto scanned = tarn::config::scanLines(
        [&](std::span<char> buffer) -> tarn::Result<size_t> {
            // The first call delivers a whole line and the start of another; the second call
            // fails.
            if (++calls > 1) return tarn::makeError("input/output error");
            buffer[0] = 'a';
            buffer[1] = '\n';
            buffer[2] = 'b';
            return 3;
        },
        [&](std::string_view line) { lines.emplace_back(line); });
    ASSERT_FALSE(scanned.has_value());
    EXPECT_EQ(scanned.error().message, "input/output error");
    // The finished line was handed over before the error. The b still waiting for its line feed is
    // dropped, not delivered as a last line, since an error is not the end of the input.
    EXPECT_EQ(lines, std::vector<std::string>{"a"});
}

TEST(TrimSpace, TrimsUnicodeWhiteSpaceOnly) {
    // Both ends must lose the character while the one between x and y stays. For U+3000, 3 bytes
    // long, padded has 11 bytes and the expected part is the 5 bytes from offset 3.
    for (char32_t space :
         {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00a0', U'\u1680', U'\u2000',
          U'\u2005', U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
        std::string text;
        tarn::appendUtf8(text, space);
        const std::string padded = text + "x" + text + "y" + text;
        EXPECT_EQ(tarn::config::trimSpace(padded),
                  padded.substr(text.size(), padded.size() - 2 * text.size()))
            << static_cast<unsigned>(space);
    }
    // These look like white space or sit close to it but must be kept: zero-width and format
    // characters, the byte-order mark, NUL and the separator U+001C. NUL can be tested this way
    // because the strings carry their length.
    for (char32_t other :
         {U'\u200b', U'\ufeff', U'\u00ad', U'\u180e', U'\u2060', U'\u0000', U'\u001c', U'\u00c2'}) {
        std::string text;
        tarn::appendUtf8(text, other);
        const std::string padded = text + "x" + text;
        EXPECT_EQ(tarn::config::trimSpace(padded), padded) << static_cast<unsigned>(other);
    }
}

TEST(OsErrorText, ReadsLikeTheSystemMessageInLowerCase) {
    using tarn::osErrorText;
    // The error number is an argument and is not taken from errno, so the texts can be checked
    // without making a system call fail.
    EXPECT_EQ(osErrorText("open", "/x", ENOENT), "open /x: no such file or directory");
    EXPECT_EQ(osErrorText("open", "/x", EACCES), "open /x: permission denied");
    EXPECT_EQ(osErrorText("read", "/x", EISDIR), "read /x: is a directory");
}

}  // namespace
