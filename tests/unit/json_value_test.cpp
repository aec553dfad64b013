// SPDX-License-Identifier: Apache-2.0
// Edits of a tree in place: members stay in byte order, arrays grow across the arena blocks
// they were read into, and what an edit leaves behind is what the writer sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace {

using tarn::json::Arena;
using tarn::json::Document;
using tarn::json::read;
using tarn::json::Value;
using tarn::json::write;

Document readText(const std::string& text) {
    auto document = read(text);
    EXPECT_TRUE(document.has_value()) << text;
    return document ? std::move(*document) : Document();
}

TEST(JsonValue, SetAndEraseKeepMembersInByteOrder) {
    struct Step {
        bool erase;
        const char* name;
        std::int64_t value;
        const char* after;
    };
    const Step steps[] = {
        {false, "m", 1, R"({"b":0,"m":1,"y":0})"},
        {false, "a", 2, R"({"a":2,"b":0,"m":1,"y":0})"},
        {false, "z", 3, R"({"a":2,"b":0,"m":1,"y":0,"z":3})"},
        {false, "m", 4, R"({"a":2,"b":0,"m":4,"y":0,"z":3})"},
        {false, "\xd0\xaf", 5, "{\"a\":2,\"b\":0,\"m\":4,\"y\":0,\"z\":3,\"\xd0\xaf\":5}"},
        {true, "b", 0, "{\"a\":2,\"m\":4,\"y\":0,\"z\":3,\"\xd0\xaf\":5}"},
        {true, "missing", 0, "{\"a\":2,\"m\":4,\"y\":0,\"z\":3,\"\xd0\xaf\":5}"},
        {true, "a", 0, "{\"m\":4,\"y\":0,\"z\":3,\"\xd0\xaf\":5}"},
        {true, "\xd0\xaf", 0, R"({"m":4,"y":0,"z":3})"},
        {false, "b", 6, R"({"b":6,"m":4,"y":0,"z":3})"},
    };
    // Read from text, so the first growth moves an exactly sized member array.
    Document document = readText(R"({"y":0,"b":0})");
    Value& object = document.root();
    for (const auto& step : steps) {
        if (step.erase)
            object.erase(step.name);
        else
            object.set(document.arena(), step.name, Value::integer(step.value));
        EXPECT_EQ(write(object), step.after) << (step.erase ? "erase " : "set ") << step.name;
        for (const auto& member : object.members())
            EXPECT_EQ(object.find(member.name()), &member.value) << member.name();
    }
    EXPECT_EQ(object.find("missing"), nullptr);
}

std::string listText(const std::vector<std::int64_t>& items) {
    std::string text = "[";
    for (size_t n = 0; n < items.size(); ++n) text += (n ? "," : "") + std::to_string(items[n]);
    return text + "]";
}

TEST(JsonValue, ArraysGrowFromEverySizeTheyWereLeftAt) {
    Document document = readText("[[1,2,3],[],[1,2,3,4,5,6,7,8,9]]");
    std::vector<std::vector<std::int64_t>> models = {{1, 2, 3}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    auto lists = document.root().elements();
    ASSERT_EQ(lists.size(), models.size());
    // Truncating and appending in turn crosses the capacities of read, grown and shrunk arrays;
    // each list must hold what its model holds, and its neighbours must never change.
    for (std::int64_t n = 10; n < 80; ++n) {
        for (size_t l = 0; l < lists.size(); ++l) {
            auto& model = models[l];
            if ((n + static_cast<std::int64_t>(l)) % 7 == 0) {
                lists[l].truncate(lists[l].size() / 2);
                model.resize(model.size() / 2);
            } else {
                lists[l].append(document.arena(), Value::integer(n));
                model.push_back(n);
            }
        }
        EXPECT_EQ(write(document.root()), "[" + listText(models[0]) + "," + listText(models[1]) +
                                              "," + listText(models[2]) + "]")
            << "after " << n;
    }
}

TEST(JsonValue, AccessorsOfAnotherKindGiveNothing) {
    Document document = readText(R"([{"a":1},"text",7,18446744073709551615,-0.5,true,null,[]])");
    const auto values = document.root().elements();
    ASSERT_EQ(values.size(), 8u);
    for (const auto& value : values) {
        if (!value.isObject()) {
            EXPECT_EQ(value.find("a"), nullptr) << write(value);
        }
        if (!value.isString()) {
            EXPECT_EQ(value.text(), "") << write(value);
        }
        if (!value.isArray()) {
            EXPECT_TRUE(value.elements().empty()) << write(value);
        }
    }
    EXPECT_EQ(values[0].find("a")->asInteger(), 1);
    EXPECT_EQ(values[1].text(), "text");
    EXPECT_EQ(values[2].asInteger(), 7);
    EXPECT_EQ(values[3].asUnsigned(), 18446744073709551615u);
    EXPECT_EQ(values[3].asInteger(), 0);
    EXPECT_EQ(values[4].asReal(), -0.5);
    EXPECT_TRUE(values[5].asBoolean());
    EXPECT_EQ(values[1].size(), 0u);
}

// Setting a member of a value that is not an object makes it one first.
TEST(JsonValue, SetOnAnotherKindMakesAnObject) {
    Arena arena;
    for (Value value : {Value(), Value::integer(1), Value::string(arena, "x"), Value::array()}) {
        value.set(arena, "k", Value::boolean(false));
        EXPECT_EQ(write(value), R"({"k":false})");
    }
}

// Strings without escapes stay in the document's text; the rest are copied to the arena, so
// that nothing refers to a reader's scratch buffer once the document is read.
TEST(JsonValue, StringsReadWithAndWithoutEscapesOutliveTheReader) {
    const std::string text = R"({"plain":"abc","escaped":"a\"b\u00e9","\u006b":"\u2028"})";
    Document document = readText(text);
    const Value& root = document.root();
    const auto plain = root.find("plain")->text();
    EXPECT_TRUE(plain.data() >= document.text().data() &&
                plain.data() < document.text().data() + document.text().size());
    EXPECT_EQ(root.find("escaped")->text(), "a\"b\xc3\xa9");
    EXPECT_EQ(root.find("k")->text(), "\xe2\x80\xa8");
    Document moved = std::move(document);
    EXPECT_EQ(write(moved.root()), R"({"escaped":"a\"bé","k":"\u2028","plain":"abc"})");
}

}  // namespace

// The reader marks a string as written as it is only when the writer would escape nothing in
// it, wherever in its eight-byte words the one character that needs an escape lies.
TEST(JsonValue, OnlyTextThatNeedsNoEscapeIsMarkedPlain) {
    const std::pair<std::string, bool> marks[] = {
        {"", true},     {"<", false},        {">", false}, {"&", false},   {"\\\"", false},
        {"\\/", false}, {"\xc3\xa9", false}, {"~", true},  {"\x7f", true},
    };
    for (const auto& [mark, plain] : marks) {
        for (size_t length = 0; length <= 20; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                const std::string literal =
                    "\"" + std::string(at, 'a') + mark + std::string(length - at, 'b') + "\"";
                Document document = readText("[" + literal + "]");
                const Value& value = document.root().elements()[0];
                EXPECT_EQ(value.isPlainText(), plain) << literal;
                // The written text is the one the writer gives the same text unmarked.
                EXPECT_EQ(write(value), write(Value::borrowedString(value.text()))) << literal;
            }
        }
    }
}
