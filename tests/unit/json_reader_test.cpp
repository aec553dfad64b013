// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace {

using tarn::json::read;
using tarn::json::readObject;
using tarn::json::Value;
using tarn::json::write;

// `out` is the written form of the value in tests that expect success, and the whole error message
// in tests that expect a refusal.
struct TextCase {
    std::string in, out;
};

// Reading then writing shows what the tree holds in the writer's one canonical form.
template <size_t N>
void expectReadsAs(const TextCase (&cases)[N]) {
    for (const auto& c : cases) {
        auto value = read(c.in);
        // ASSERT returns only from this helper, which is enough to keep `root()` from being
        // reached without a value. The remaining cases of the table are then skipped. `error()` is
        // evaluated only when the assertion fails.
        ASSERT_TRUE(value.has_value()) << c.in << ": " << value.error().message;
        EXPECT_EQ(write(value->root()), c.out) << c.in;
    }
}

TEST(JsonRead, StructureAndWhitespace) {
    // Byte order puts the empty name first, then "B" (0x42), "a" (0x61) and "b" (0x62). "é" comes
    // last because its first UTF-8 byte is 0xC3.
    const TextCase cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n[ 1 , 2 ]", "[1,2]"},
        {"{ \"b\" : [ true , false , null ] , \"a\" : { } }", "{\"a\":{},\"b\":[true,false,null]}"},
        {"[[],[[]],{}]", "[[],[[]],{}]"},
        {"\"text\"", "\"text\""},
        {"true", "true"},
        {"  false  ", "false"},
        // Members come out in ascending byte order whatever the order they came in.
        {"{\"b\":1,\"B\":2,\"a\":3,\"\xc3\xa9\":4,\"\":5}",
         "{\"\":5,\"B\":2,\"a\":3,\"b\":1,\"é\":4}"},
    };
    expectReadsAs(cases);
}

TEST(JsonRead, LaterOfTwoEqualMemberNamesWins) {
    // The later value replaces the earlier one whole, even when the kinds differ. Nothing is
    // merged: `[1]` followed by `[]` leaves an empty array.
    const TextCase cases[] = {
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"{\"a\":{\"x\":[1,2,3]},\"b\":0,\"a\":\"last\"}", "{\"a\":\"last\",\"b\":0}"},
        {"{\"a\":[1],\"a\":[]}", "{\"a\":[]}"},
        // Names are compared after decoding: \u0061 is "a".
        {"{\"a\":1,\"\\u0061\":2}", "{\"a\":2}"},
        // Out of order and repeated more than once: the last of each name, in byte order.
        {"{\"b\":1,\"a\":1,\"c\":0,\"b\":2,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3,\"c\":0}"},
    };
    expectReadsAs(cases);
}

TEST(JsonRead, TextAfterTheFirstValueIsIgnored) {
    // `read()` stops where the first value is complete and does not judge the bytes behind it, not
    // even invalid UTF-8. A leading zero completes an integer part, so `01` is 0 with "1" left
    // over. Inside an array the same text is an error, because a comma or a bracket must follow
    // the element; the `Errors` test has that case.
    const TextCase cases[] = {
        {"{\"a\":1}{\"b\":2}", "{\"a\":1}"},
        {"{\"a\":1}\ngarbage\n", "{\"a\":1}"},
        {"[1]]]", "[1]"},
        {"\"s\"\"t\"", "\"s\""},
        {"null,", "null"},
        {"truex", "true"},
        {"12abc", "12"},
        {"1.5.3", "1.5"},
        {"{\"a\":1} \xff\xfe", "{\"a\":1}"},
        // At the top level a number ends where its grammar ends.
        {"01", "0"},
        {"-0-", "-0"},
    };
    expectReadsAs(cases);
}

TEST(JsonRead, ReadWholeAllowsOnlyWhiteSpaceAfterTheValue) {
    const TextCase accepted[] = {
        {"{\"a\":1}", "{\"a\":1}"},
        {" {\"a\":1} \r\n\t", "{\"a\":1}"},
        {"null\n", "null"},
    };
    for (const auto& c : accepted) {
        auto value = tarn::json::readWhole(c.in);
        ASSERT_TRUE(value.has_value()) << c.in << ": " << value.error().message;
        EXPECT_EQ(write(value->root()), c.out) << c.in;
    }
    // The offset is that of the first byte after the value that is not white space: `{"a":1}`
    // takes bytes 0 to 6, the line feed is byte 7, and "g" is reported at 8. A value that is
    // itself cut short keeps the reader's own error, without an offset.
    const TextCase refused[] = {
        {"{\"a\":1}{\"b\":2}", "JSON: неожиданный символ \"{\" (смещение 7)"},
        {"{\"a\":1}\ngarbage\n", "JSON: неожиданный символ \"g\" (смещение 8)"},
        {"12abc", "JSON: неожиданный символ \"a\" (смещение 2)"},
        {"{\"a\":1} \xff", "JSON: неожиданный символ \"\\xff\" (смещение 8)"},
        {"{\"a\":", "JSON: неожиданный конец данных"},
    };
    for (const auto& c : refused) {
        auto value = tarn::json::readWhole(c.in);
        ASSERT_FALSE(value.has_value()) << c.in;
        EXPECT_EQ(value.error().message, c.out) << c.in;
    }
}

TEST(JsonRead, StringEscapes) {
    const TextCase cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\b\f\n\r\t")"},
        {R"("\u0041\u00e9\u0436\u20ac")", "\"Aéж€\""},
        {R"("\u00E9\u00e9")", "\"éé\""},
        {R"("\u0000\u001f\u007f")", R"("\u0000\u001f)"
                                    "\x7f\""},
        {R"("\u003c\u003e\u0026<>&")", R"("\u003c\u003e\u0026\u003c\u003e\u0026")"},
        {R"("\u2028\u2029")", R"("\u2028\u2029")"},
        // A surrogate pair combines into one character.
        {R"("\ud83d\ude00")", "\"\xf0\x9f\x98\x80\""},
        {R"("\uD83D\uDE00")", "\"\xf0\x9f\x98\x80\""},
        {R"("\udbff\udfff")", "\"\xf4\x8f\xbf\xbf\""},
    };
    expectReadsAs(cases);
}

// `decoded` is compared with the string held in the tree, not with written text. The writer
// replaces invalid bytes too, so written text alone would not tell which side did it.
struct DecodeCase {
    std::string in, decoded;
};

// Taking a pair of pointers lets tables of different lengths share this function. The value must
// be a string before `text()` is compared, hence the separate assertion on its kind.
void expectStringsDecodeAs(const DecodeCase* begin, const DecodeCase* end) {
    for (const auto* c = begin; c != end; ++c) {
        auto value = read(c->in);
        ASSERT_TRUE(value.has_value()) << c->in << ": " << value.error().message;
        ASSERT_TRUE(value->root().isString()) << c->in;
        EXPECT_EQ(value->root().text(), c->decoded) << c->in;
    }
}

// U+FFFD in UTF-8: three bytes, so a replaced byte makes the decoded string longer than its
// source.
const std::string kReplacement = "\xef\xbf\xbd";

TEST(JsonRead, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string& r = kReplacement;
    const DecodeCase cases[] = {
        {R"("\ud800")", r},
        {R"("\udc00")", r},
        {R"("a\ud800b")", "a" + r + "b"},
        // A high surrogate followed by anything but a low one stands alone.
        {R"("\ud800\u0041")", r + "A"},
        {R"("\ud800\ud800")", r + r},
        {R"("\ud800\ud800\udc00")", r + "\xf0\x90\x80\x80"},
        {R"("\udc00\ud800")", r + r},
        {R"("\ud800\n")", r + "\n"},
        {R"("\ud800x")", r + "x"},
    };
    expectStringsDecodeAs(std::begin(cases), std::end(cases));
}

TEST(JsonRead, InvalidUtf8BecomesOneReplacementPerBadByte) {
    const std::string& r = kReplacement;
    // A C++ `\x` escape takes in every hex digit that follows it, so a character placed right
    // after such a byte must not be one of 0-9 or a-f; "x" and "z" are not.
    const DecodeCase cases[] = {
        {"\"\xff\"", r},
        {"\"a\xc0\xafz\"", "a" + r + r + "z"},  // overlong "/"
        {"\"\xed\xa0\x80\"", r + r + r},        // UTF-8 encoded surrogate
        {"\"\xe2\x82\"", r + r},                // truncated sequence
        {"\"\xe2\x82x\"", r + r + "x"},
        {"\"\xf4\x90\x80\x80\"", r + r + r + r},  // above U+10FFFF
        {"\"\x80\xbf\"", r + r},                  // stray continuation bytes
        {"\"ok \xd0\xb6 \xf0\x9f\x98\x80\"", "ok \xd0\xb6 \xf0\x9f\x98\x80"},
    };
    expectStringsDecodeAs(std::begin(cases), std::end(cases));

    auto object = read("{\"\xff\":1}");
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(write(object->root()), "{\"" + r + "\":1}");
}

TEST(JsonRead, NullDocumentIsNoTree) {
    for (const char* text : {"null", " null ", "null{}"}) {
        auto value = read(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_TRUE(value->root().isNull()) << text;
        // Null is the one kind besides an object that `readObject` lets through, so success does
        // not promise an object: a caller has to check `isNull()`.
        auto object = readObject(text);
        ASSERT_TRUE(object.has_value()) << text;
        EXPECT_TRUE(object->root().isNull()) << text;
        EXPECT_EQ(write(object->root()), "null");
    }
}

TEST(JsonRead, ReadObjectRefusesOtherKinds) {
    // The kind of the value decides, not its content: a string that spells `{}` is still a string.
    // Text that is not JSON gives the syntax error instead of a complaint about the kind.
    const TextCase cases[] = {
        {"[]", "JSON: ожидался один JSON-объект, а не массив"},
        {"[{\"a\":1}]", "JSON: ожидался один JSON-объект, а не массив"},
        {"\"{}\"", "JSON: ожидался один JSON-объект, а не строка"},
        {"42", "JSON: ожидался один JSON-объект, а не число"},
        {"-1.5", "JSON: ожидался один JSON-объект, а не число"},
        {"true", "JSON: ожидался один JSON-объект, а не логическое значение"},
        {"", "JSON: неожиданный конец данных"},
        {"<html>", "JSON: неожиданный символ \"<\" (смещение 0)"},
    };
    for (const auto& c : cases) {
        auto value = readObject(c.in);
        ASSERT_FALSE(value.has_value()) << c.in;
        EXPECT_EQ(value.error().message, c.out) << c.in;
    }
    // Like `read()`, `readObject` ignores what follows the value.
    auto object = readObject(" {\"data\":{\"rule\":{}}} trailing");
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(write(object->root()), "{\"data\":{\"rule\":{}}}");
}

TEST(JsonRead, Errors) {
    // Input that ends too early has one message wherever it stops, and no offset.
    const std::string end = "JSON: неожиданный конец данных";
    const TextCase cases[] = {
        {"", end},
        {" \n\t ", end},
        {"[", end},
        {"[1,", end},
        {"{\"a\"", end},
        {"{\"a\":", end},
        {"{\"a\":1", end},
        {"\"abc", end},
        {"\"abc\\", end},
        {"\"\\u12", end},
        {"tru", end},
        {"-", end},
        {"1.", end},
        {"1e", end},
        {"1e+", end},
        {"x", "JSON: неожиданный символ \"x\" (смещение 0)"},
        {"[1,]", "JSON: неожиданный символ \"]\" (смещение 3)"},
        {"[1 2]", "JSON: неожиданный символ \"2\" (смещение 3)"},
        {"{,}", "JSON: неожиданный символ \",\" (смещение 1)"},
        {"{\"a\":1,}", "JSON: неожиданный символ \"}\" (смещение 7)"},
        {"{\"a\" 1}", "JSON: неожиданный символ \"1\" (смещение 5)"},
        {"{1:2}", "JSON: неожиданный символ \"1\" (смещение 1)"},
        {"[1}", "JSON: неожиданный символ \"}\" (смещение 2)"},
        {"{\"a\":1]", "JSON: неожиданный символ \"]\" (смещение 6)"},
        {"trUe", "JSON: неожиданный символ \"U\" (смещение 2)"},
        {"nul l", "JSON: неожиданный символ \" \" (смещение 3)"},
        {"\xef\xbb\xbf{}", "JSON: неожиданный символ \"\\ufeff\" (смещение 0)"},
        {"\xff", "JSON: неожиданный символ \"\\xff\" (смещение 0)"},
        {"Привет", "JSON: неожиданный символ \"П\" (смещение 0)"},
        {"'a'", "JSON: неожиданный символ \"'\" (смещение 0)"},
        {"[01]", "JSON: неожиданный символ \"1\" (смещение 2)"},
        {"+1", "JSON: неожиданный символ \"+\" (смещение 0)"},
        {".5", "JSON: неожиданный символ \".\" (смещение 0)"},
        {"[1.]", "JSON: неожиданный символ \"]\" (смещение 3)"},
        {"-x", "JSON: неожиданный символ \"x\" (смещение 1)"},
        {"1e+x", "JSON: неожиданный символ \"x\" (смещение 3)"},
        {"[NaN]", "JSON: неожиданный символ \"N\" (смещение 1)"},
        {"[-Infinity]", "JSON: неожиданный символ \"I\" (смещение 2)"},
        {"\"a\nb\"", "JSON: управляющий символ U+000A внутри строки (смещение 2)"},
        {"\"\t\"", "JSON: управляющий символ U+0009 внутри строки (смещение 1)"},
        {"\"\x01\"", "JSON: управляющий символ U+0001 внутри строки (смещение 1)"},
        {"\"a\\x\"", "JSON: неверная escape-последовательность (смещение 2)"},
        {"\"\\u12g4\"", "JSON: неверная escape-последовательность (смещение 1)"},
        {"\"\\U0041\"", "JSON: неверная escape-последовательность (смещение 1)"},
        {"\"\\'\"", "JSON: неверная escape-последовательность (смещение 1)"},
        {R"("\ud800\u")", "JSON: неверная escape-последовательность (смещение 7)"},
        {"[1e400]", "JSON: число вне диапазона double (смещение 1)"},
        {"-1e400", "JSON: число вне диапазона double (смещение 0)"},
        {"1.8e308", "JSON: число вне диапазона double (смещение 0)"},
        {"{\"a\":1" + std::string(400, '0') + "}", "JSON: число вне диапазона double (смещение 5)"},
        {"0.000001e99999999999999999999", "JSON: число вне диапазона double (смещение 0)"},
    };
    for (const auto& c : cases) {
        auto value = read(c.in);
        // The streamed text is evaluated only when the assertion fails, and that is exactly when
        // there is a value for `root()` to be called on.
        ASSERT_FALSE(value.has_value()) << c.in << " read as " << write(value->root());
        EXPECT_EQ(value.error().message, c.out) << c.in;
    }
}

TEST(JsonRead, ErrorTextStaysShortForHugeInput) {
    std::string body = "<html>" + std::string(1 << 20, 'x');
    auto value = read(body);
    ASSERT_FALSE(value.has_value());
    // The limit is in bytes, and a Cyrillic letter takes two. The message may quote the offending
    // character but not the megabyte behind it.
    EXPECT_LT(value.error().message.size(), 100u);
}

}  // namespace
