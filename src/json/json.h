// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "common/result.h"
#include "json/document.h"
#include "json/value.h"

namespace tarn::json {

// Deepest nesting of arrays and objects that read() accepts.
inline constexpr size_t kMaxDepth = 10000;

// What one document may hold, so that no answer within the transport's 256 MiB body bound
// makes a tree of unbounded size. A value takes 12 bytes in the tree and an object member 24;
// while its container is open it waits on the reader's stack (which grows by doubling) and is
// then copied into the arena once; an object read out of order is sorted through a list of its
// members' places and a second copy. Strings without escapes stay in the document's text;
// decoded text takes its own length in the arena. Peak memory that read() adds per value,
// 2 million values of each shape, from build/bench-json_memory:
//   {"0":0,"1":0,...} members out of byte order 77 B   ["abcdefghijklmnop",...] 37 B
//   [{},{},...] [[],...] [0,...] ["",...] 31 B   [{"":{"":...}},...] nested members 26 B
// So 4 million values take at most about 310 MB, and 128 MiB of decoded text as much again.
// A large real rule, 100,000 sender groups of 10 addresses (12.8 MB), is 1.3 million values.
inline constexpr size_t kMaxValues = 4'000'000;
inline constexpr size_t kMaxTextBytes = 128u << 20;  // of strings and member names together

struct ReadBudget {
    size_t values = kMaxValues;
    size_t textBytes = kMaxTextBytes;
};

// Reads the first JSON value of `text` and ignores whatever follows it; the document keeps the
// text. A document that is JSON null has a null root. Integer literals that fit a signed or
// unsigned 64-bit integer stay exact; every other number is a double. Of repeated member names
// the later one's value is kept. A document with more values or text than `budget` allows is
// refused as soon as it goes over.
Result<Document> read(std::string text, const ReadBudget& budget = {});

// Like read(), for a file that holds one document: only white space may follow the value.
Result<Document> readWhole(std::string text, const ReadBudget& budget = {});

// Like read(), for the gateway's answers: the value must be an object or null.
Result<Document> readObject(std::string text);

// Compact text with members in ascending byte order; a null Value writes "null".
std::string write(const Value& value);

// Appends the text of write(value) to `out`, so that a larger text can be built without
// copying a large tree's text once more.
void writeTo(std::string& out, const Value& value);

// Writes the text of write(value) to `out` a step at a time, so that the text of a large tree is
// never held whole; false when the stream failed.
bool writeTo(std::ostream& out, const Value& value);

// Appends `text` as write() writes a string, without making a Value of it (a password).
void writeStringTo(std::string& out, std::string_view text);

// The longest that writeStringTo() makes a text of `size` bytes: every byte may take six.
constexpr size_t maxWrittenStringSize(size_t size) { return 6 * size + 2; }

}  // namespace tarn::json
