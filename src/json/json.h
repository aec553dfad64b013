#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarn::json {

// Objects keep their members in a std::map, so they are always in ascending byte order.
// A tree is changed in place; nlohmann's copy, comparison and dump() recurse, so deep
// trees are moved, never copied, and only write() turns them into text.
using Value = nlohmann::json;

// Deepest nesting of arrays and objects that read() accepts.
inline constexpr size_t kMaxDepth = 10000;

// Reads the first JSON value of `text` and ignores whatever follows it. A document that is
// JSON null gives a null Value: no tree at all. Integer literals that fit a signed or
// unsigned 64-bit integer stay exact; every other number is a double.
Result<Value> read(std::string_view text);

// Like read(), for a file that holds one document: only white space may follow the value.
Result<Value> readWhole(std::string_view text);

// Like read(), for the gateway's answers: the value must be an object or null.
Result<Value> readObject(std::string_view text);

// Compact text with members in ascending byte order; a null Value writes "null".
std::string write(const Value& value);

// Appends the text of write(value) to `out`, so that a larger text can be built without
// copying a large tree's text once more.
void writeTo(std::string& out, const Value& value);

// Keeps the tree alive until the process ends. A run holds its documents to its end anyway,
// and giving a large rule's tree back node by node takes a quarter of the run; the system
// takes the whole process back at once.
void keepUntilExit(Value&& value);

}  // namespace tarn::json
