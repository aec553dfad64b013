// SPDX-License-Identifier: Apache-2.0
// A text read from a stream in pieces of any size is the text the writer makes at once, its
// announced size is that text's length, and rewinding gives the same text again.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "json/text_stream.h"

namespace {

using tarn::json::Arena;
using tarn::json::Document;
using tarn::json::read;
using tarn::json::TextStream;
using tarn::json::Value;
using tarn::json::write;
using tarn::json::detail::WriteSteps;

std::string readAll(TextStream& stream, size_t pieceSize) {
    std::string text;
    std::vector<char> piece(pieceSize);
    for (;;) {
        const size_t got = stream.read(piece);
        text.append(piece.data(), got);
        if (got < pieceSize) return text;
    }
}

// Documents around the stream's own piece size of 64 KiB, and with text that needs escapes.
std::vector<std::string> documents() {
    std::string many = "[";
    for (int n = 0; n < 20000; ++n) many += (n ? ",\"" : "\"") + std::to_string(n) + "@x.ru\"";
    many += "]";
    return {
        "null",
        "{}",
        R"({"b":[1,-0.5,true,null],"a":"<\u2028>\"\\"})",
        many,
        "[\"" + std::string(200000, 'x') + "\",\"\\u0001" + std::string(70000, 'y') + "\"]",
        std::string(5000, '[') + std::string(5000, ']'),
    };
}

TEST(JsonTextStream, PiecesOfAnySizeMakeTheWrittenText) {
    for (const auto& text : documents()) {
        auto document = read(text);
        ASSERT_TRUE(document.has_value()) << text.substr(0, 40);
        const std::string whole = "{\"id\":7,\"rule\":" + write(document->root()) + "}";
        TextStream stream("{\"id\":7,\"rule\":", document->root(), "}");
        EXPECT_EQ(stream.size(), whole.size()) << text.substr(0, 40);
        for (size_t pieceSize :
             {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}, size_t{1} << 20}) {
            stream.rewind();
            EXPECT_EQ(readAll(stream, pieceSize), whole)
                << text.substr(0, 40) << " by " << pieceSize;
            std::vector<char> after(16);
            EXPECT_EQ(stream.read(after), 0u) << "the end stays the end";
        }
    }
}

// A request sent again (a redirect that keeps its body, a connection that has to be made anew)
// reads the text from the start after part of it went out.
TEST(JsonTextStream, RewindInTheMiddleStartsAgain) {
    const auto text = documents()[3];
    auto document = read(text);
    ASSERT_TRUE(document.has_value());
    TextStream stream("", document->root(), "");
    std::vector<char> part(100000);
    ASSERT_EQ(stream.read(part), part.size());
    stream.rewind();
    EXPECT_EQ(readAll(stream, 3000), write(document->root()));
}

// One character of each kind that the writer escapes or keeps, and its written text.
struct Written {
    std::string character, text;
};
const Written kCharacters[] = {
    {"\"", R"(\")"},
    {"\\", R"(\\)"},
    {"\n", R"(\n)"},
    {std::string(1, '\0'), R"(\u0000)"},
    {"\x1f", R"(\u001f)"},
    {"<", R"(\u003c)"},
    {">", R"(\u003e)"},
    {"&", R"(\u0026)"},
    {"\xc3\xa9", "\xc3\xa9"},
    {"\xe2\x82\xac", "\xe2\x82\xac"},
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"\xe2\x80\xa8", R"(\u2028)"},
    {"\xe2\x80\xa9", R"(\u2029)"},
    {"\xff", R"(\ufffd)"},
    {"\xe2\x82", R"(\ufffd\ufffd)"},  // a sequence cut short: one replacement per byte
};

// A string far longer than a step of the writer and a piece of the stream, all of one kind of
// character after a few plain bytes, is written as that many copies of the character's text:
// read in pieces of any size, whether it is a value or a member name, and wherever the steps'
// and the pieces' ends fall inside an escape or a UTF-8 sequence.
TEST(JsonTextStream, LongStringsOfEachCharacterAcrossPieces) {
    constexpr size_t kCopies = 12000;  // 12 to 48 kB of text, up to 144 kB written
    Arena arena;
    for (const auto& [character, text] : kCharacters) {
        std::string string, written;
        for (size_t n = 0; n < kCopies; ++n) string += character, written += text;
        for (size_t plain = 0; plain < 6; ++plain) {
            const std::string lead(plain, 'x');
            const std::string quoted = "\"" + lead + written + "\"";
            auto value = Value::string(arena, lead + string);
            auto named = Value::object();
            named.set(arena, lead + string, Value::array());
            for (const auto& [tree, whole] :
                 {std::pair{value, quoted}, std::pair{named, "{" + quoted + ":[]}"}}) {
                ASSERT_EQ(write(tree), whole) << text << " after " << plain;
                TextStream stream("{\"rule\":", tree, "}");
                EXPECT_EQ(stream.size(), whole.size() + 9) << text << " after " << plain;
                for (size_t pieceSize : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
                    stream.rewind();
                    EXPECT_EQ(readAll(stream, pieceSize), "{\"rule\":" + whole + "}")
                        << text << " after " << plain << " by " << pieceSize;
                }
                // Written to a stream step by step, as show --json writes a rule.
                std::ostringstream out;
                EXPECT_TRUE(tarn::json::writeTo(out, tree));
                EXPECT_EQ(out.str(), whole) << text << " after " << plain;
            }
        }
    }
}

// No step of the writer holds a long string whole, nor its escaped text: a string of 6 MiB
// written, as a value or a member name among other values, comes a bounded piece at a time.
TEST(JsonTextStream, WriterStepsStaySmall) {
    Arena arena;
    const std::string hostile(1 << 20, '<');
    auto tree = Value::object();
    auto list = Value::array();
    for (int n = 0; n < 200; ++n) list.append(arena, Value::integer(-9007199254740993));
    list.append(arena, Value::string(arena, hostile));
    list.append(arena, Value::string(arena, "\xe2\x80\xa8" + hostile));
    tree.set(arena, "list", list);
    tree.set(arena, hostile, Value::string(arena, hostile));
    std::string out;
    WriteSteps steps(tree);
    size_t largest = 0;
    for (size_t before = 0; steps.next(out); before = out.size())
        largest = std::max(largest, out.size() - before);
    EXPECT_EQ(out, write(tree));
    EXPECT_GT(out.size(), 4 * 6 * hostile.size());
    EXPECT_LE(largest, 4 * WriteSteps::kStepBytes);
}

}  // namespace
