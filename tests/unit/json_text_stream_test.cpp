// A text read from a stream in pieces of any size is the text the writer makes at once, its
// announced size is that text's length, and rewinding gives the same text again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "json/text_stream.h"

namespace {

using tarn::json::Document;
using tarn::json::read;
using tarn::json::TextStream;
using tarn::json::write;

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

}  // namespace
