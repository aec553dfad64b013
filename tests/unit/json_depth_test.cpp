// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace {

using tarn::json::Arena;
using tarn::json::kMaxDepth;
using tarn::json::read;
using tarn::json::Value;
using tarn::json::write;

// Each bracket pair is one level and the innermost array is empty, so `depth` 3 gives `[[[]]]`:
// three open containers at the deepest point.
std::string nestedArrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `inner` inside `depth` arrays.
std::string insideArrays(const std::string& inner, size_t depth) {
    std::string text(depth, '[');
    text += inner;
    text.append(depth, ']');
    return text;
}

// A member needs a value, so the innermost object holds the number 1, which adds no level: `depth`
// 2 gives `{"k":{"k":1}}`.
std::string nestedObjects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"k\":";
    text += "1";
    text += std::string(depth, '}');
    return text;
}

TEST(JsonDepth, LimitIsTenThousandLevels) {
    struct Case {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        {nestedArrays(kMaxDepth), true},
        {nestedObjects(kMaxDepth), true},
        {nestedArrays(kMaxDepth + 1), false},
        {nestedObjects(kMaxDepth + 1), false},
        // The limit counts open containers, not elements at the same level.
        {"[" + nestedArrays(kMaxDepth - 1) + "," + nestedArrays(kMaxDepth - 1) + "]", true},
        // Empty containers still count: the ten-thousand-and-first opens one level too deep.
        {insideArrays("{}", kMaxDepth), false},
        {insideArrays("{}", kMaxDepth - 1), true},
    };
    for (const auto& c : cases) {
        auto value = read(c.text);
        EXPECT_EQ(value.has_value(), c.accepted) << c.text.substr(0, 20) << "... " << c.text.size();
        // Accepted texts have no white space and one member per object, so they are already in the
        // writer's form and must come back byte for byte.
        if (value) {
            EXPECT_EQ(write(value->root()), c.text);
        }
    }
}

TEST(JsonDepth, TooDeepIsAClearError) {
    auto value = read(nestedArrays(kMaxDepth + 1));
    ASSERT_FALSE(value.has_value());
    // Brackets at offsets 0 to 9999 open levels 1 to 10000, so the one at offset 10000 is the
    // first too deep.
    EXPECT_EQ(value.error().message, "JSON: вложенность глубже 10000 уровней (смещение 10000)");
}

TEST(JsonDepth, HundredThousandLevelsReadAsAnError) {
    std::string unclosedObjects;
    for (int i = 0; i < 100000; ++i) unclosedObjects += "{\"k\":";
    // The last two texts never close, yet the error must be the one about depth: the reader has to
    // stop at the first level too deep, not run on to the end of the data.
    for (const std::string& text :
         {nestedArrays(100000), nestedObjects(100000), std::string(100000, '['), unclosedObjects}) {
        auto value = read(text);
        ASSERT_FALSE(value.has_value());
        EXPECT_NE(value.error().message.find("вложенность"), std::string::npos);
    }
}

// Trees built by hand have no depth limit; writing them must not recurse.
TEST(JsonDepth, HundredThousandLevelTreeWritesWithoutCrash) {
    const size_t depth = 100000;
    Arena arena;
    Value arrays = Value::array();
    Value objects = Value::object();
    // Both trees start with one level, so the loop starts at 1 and its 99,999 rounds end at
    // 100,000 levels.
    for (size_t i = 1; i < depth; ++i) {
        Value outer = Value::array();
        outer.append(arena, arrays);
        arrays = outer;
        Value outerObject = Value::object();
        outerObject.set(arena, "k", objects);
        objects = outerObject;
    }
    EXPECT_EQ(write(arrays), nestedArrays(depth));
    // The innermost object is empty here, unlike in `nestedObjects`, so the text is built
    // separately: `{}` closes itself and `depth - 1` braces close the rest.
    std::string expected;
    for (size_t i = 1; i < depth; ++i) expected += "{\"k\":";
    expected += "{}" + std::string(depth - 1, '}');
    EXPECT_EQ(write(objects), expected);
}

}  // namespace
