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

// What one document may hold, so that no answer within the transport's 256 MiB body bound
// makes a tree of more than about 1 GiB; unbounded, a 260 KB gzip of "0,0,..." took 6.5 GB.
// Peak memory that read() adds per value on this tree (nlohmann::json with std::map objects,
// g++ 12, glibc malloc), 2 million values of each shape, from build/bench-json_memory:
//   [{"":{"":...}},...] nested members 154 B (160 B at depth 1000)   [{},{},...] 96 B
//   {"0":0,"1":0,...} members 96 B   ["",...] 80 B   [[],[],...] 64 B   [[[[0]]]],... 61 B
//   [0,0,...] 36 B   ["abcdefghijklmnop",...] 112 B, that is 80 B and the text's block.
// Decoded text takes up to 3 bytes per byte while an escaped string grows by doubling (2.9
// measured). So 4 million values take at most 640 MB and 128 MiB of text at most 384 MiB.
// A large real rule, 100,000 sender groups of 10 addresses (12.8 MB), is 1.3 million values.
inline constexpr size_t kMaxValues = 4'000'000;
inline constexpr size_t kMaxTextBytes = 128u << 20;  // of strings and member names together

struct ReadBudget {
    size_t values = kMaxValues;
    size_t textBytes = kMaxTextBytes;
};

// Reads the first JSON value of `text` and ignores whatever follows it. A document that is
// JSON null gives a null Value: no tree at all. Integer literals that fit a signed or
// unsigned 64-bit integer stay exact; every other number is a double. A document with more
// values or text than `budget` allows is refused as soon as it goes over.
Result<Value> read(std::string_view text, const ReadBudget& budget = {});

// Like read(), for a file that holds one document: only white space may follow the value.
Result<Value> readWhole(std::string_view text, const ReadBudget& budget = {});

// Like read(), for the gateway's answers: the value must be an object or null.
Result<Value> readObject(std::string_view text);

// Compact text with members in ascending byte order; a null Value writes "null".
std::string write(const Value& value);

// Appends the text of write(value) to `out`, so that a larger text can be built without
// copying a large tree's text once more.
void writeTo(std::string& out, const Value& value);

// Appends `text` as write() writes a string, without making a Value of it (a password).
void writeStringTo(std::string& out, std::string_view text);

// The longest that writeStringTo() makes a text of `size` bytes: every byte may take six.
constexpr size_t maxWrittenStringSize(size_t size) { return 6 * size + 2; }

// Keeps the tree alive until the process ends. A run holds its documents to its end anyway,
// and giving a large rule's tree back node by node takes a quarter of the run; the system
// takes the whole process back at once.
void keepUntilExit(Value&& value);

}  // namespace tarn::json
