// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace {

using tarn::json::Arena;
using tarn::json::read;
using tarn::json::Value;
using tarn::json::write;

TEST(JsonWrite, StringEscapes) {
    struct Case {
        std::string in, out;
    };
    // The input with a zero byte passes its length of 3, since a plain literal would end at the
    // first NUL. A slash stays as it is. A three-byte sequence cut after two bytes gives two
    // replacements, and an encoded surrogate gives three.
    const Case cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"\"\\/", R"("\"\\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"<a href=\"x\">&amp;</a>", R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
        {"\xe2\x80\xa8|\xe2\x80\xa9", R"("\u2028|\u2029")"},
        {"Правило №1 €", "\"Правило №1 €\""},
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        // Text the tool itself put in the tree may hold invalid UTF-8: one \ufffd per bad byte.
        {"a\xff"
         "b",
         R"("a\ufffdb")"},
        {"\xe2\x82", R"("\ufffd\ufffd")"},
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        {"\xc0\xaf", R"("\ufffd\ufffd")"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(Value::borrowedString(c.in)), c.out) << c.in;
}

// Members set in any order are kept, and written, in ascending byte order; setting a name
// again replaces its value in place.
TEST(JsonWrite, TreesAreCompactWithMembersInByteOrder) {
    Arena arena;
    // Gives each name its place in the list as its value, counted from 1, so the written numbers
    // show the order of setting: "<" is set fourth and comes out first, with 4.
    auto numbers = [&](std::initializer_list<const char*> names) {
        auto object = Value::object();
        std::int64_t n = 0;
        for (const char* name : names) object.set(arena, name, Value::integer(++n));
        return object;
    };
    Value tree = Value::object();
    auto list = Value::array();
    for (const Value item : {Value::integer(1), Value::string(arena, "two"), Value(),
                             Value::boolean(true), Value::boolean(false)})
        list.append(arena, item);
    tree.set(arena, "b", list);
    tree.set(arena, "a", numbers({"\xd0\xaf", "z", "Z", "<"}));
    tree.set(arena, "empty", Value::array());
    auto nested = Value::array();
    auto inner = Value::array();
    inner.append(arena, Value::array());
    for (const Value item : {Value::array(), Value::object(), inner}) nested.append(arena, item);
    tree.set(arena, "nested", nested);
    // "nested" was set in between, so a set that added a member instead of replacing one would
    // show here as a second "b".
    tree.set(arena, "b", list);
    // Order goes by the raw name and not its escaped form: "<" is 0x3c and sorts before "Z" at
    // 0x5a, while the backslash of its escape, 0x5c, would sort after it.
    EXPECT_EQ(write(tree),
              "{\"a\":{\"\\u003c\":4,\"Z\":3,\"z\":2,\"\xd0\xaf\":1},\"b\":[1,\"two\",null,true,"
              "false],\"empty\":[],\"nested\":[[],{},[[]]]}");
}

TEST(JsonWrite, ScalarsAndNull) {
    EXPECT_EQ(write(Value()), "null");
    EXPECT_EQ(write(Value::boolean(true)), "true");
    EXPECT_EQ(write(Value::array()), "[]");
    EXPECT_EQ(write(Value::object()), "{}");
}

TEST(JsonWrite, EditBodyCarriesTheRuleIdentifierAsAPlainInteger) {
    Arena arena;
    Value body = Value::object();
    body.set(arena, "rule", Value::object());
    // This is -(2^53 + 1), which a double cannot hold, so a detour through floating point would
    // change the last digit.
    body.set(arena, "id", Value::integer(-9007199254740993));
    EXPECT_EQ(write(body), "{\"id\":-9007199254740993,\"rule\":{}}");
}

// Text in the writer's form reads back as the same text.
TEST(JsonWrite, WrittenTextIsAFixedPoint) {
    // Members here are already in byte order and escapes in the writer's spelling, or the
    // comparison would fail. The integers are the largest unsigned and the smallest signed 64-bit
    // values.
    const char* documents[] = {
        R"({"data":{"rule":{"belongingCriteria":{"sender":[{"d":"x","m":["a@b.c"]}]}}}})",
        R"([1,-0,0.5,1e-7,1e+21,18446744073709551615,-9223372036854775808,"\u003c\u2028é"])",
        R"({"":{"":[[],{}]},"\u0000":"\b\f\n\r\t\"\\"})",
    };
    for (const char* text : documents) {
        auto value = read(text);
        ASSERT_TRUE(value.has_value()) << text << ": " << value.error().message;
        EXPECT_EQ(write(value->root()), text);
    }
}

}  // namespace
