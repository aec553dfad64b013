// SPDX-License-Identifier: Apache-2.0
// Reads arbitrary bytes; every accepted document must write and read back, as a whole document,
// to the same tree, and its written text must be a fixed point of reading and writing and the
// text that the stream of it announces and makes.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"
#include "json/text_stream.h"

namespace {

using tarn::json::Kind;
using tarn::json::Value;

bool isReal(const Value& v) { return v.kind() == Kind::Double; }

// A whole double below 1e21 is written as an integer literal and may read back as an
// integer: the kind changes, the number must not.
bool doubleEqualsInteger(double d, const Value& integer) {
    if (integer.kind() == Kind::Unsigned) {
        return d >= 0 && d < 0x1p64 && static_cast<std::uint64_t>(d) == integer.asUnsigned();
    }
    return d >= -0x1p63 && d < 0x1p63 && static_cast<std::int64_t>(d) == integer.asInteger();
}

bool sameNumber(const Value& a, const Value& b) {
    if (isReal(a) && isReal(b)) {
        return std::bit_cast<std::uint64_t>(a.asReal()) == std::bit_cast<std::uint64_t>(b.asReal());
    }
    if (isReal(a) != isReal(b)) {
        // Only the original can be the double; "-0" reads back as a double again.
        if (!isReal(a)) return false;
        double d = a.asReal();
        return !(d == 0 && std::signbit(d)) && doubleEqualsInteger(d, b);
    }
    if (a.kind() != b.kind()) return false;
    return a.kind() == Kind::Unsigned ? a.asUnsigned() == b.asUnsigned()
                                      : a.asInteger() == b.asInteger();
}

bool sameNode(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return sameNumber(a, b);
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case Kind::String:
            return a.text() == b.text();
        case Kind::Boolean:
            return a.asBoolean() == b.asBoolean();
        case Kind::Array:
        case Kind::Object:
            return a.size() == b.size();
        default:
            return true;
    }
}

// An object's members are in strictly ascending byte order of their names: each name once.
bool membersInOrder(const Value& object) {
    const auto members = object.members();
    for (size_t n = 1; n < members.size(); ++n)
        if (!(members[n - 1].name() < members[n].name())) return false;
    return true;
}

// Compares without recursion: the trees may be 10,000 levels deep.
bool sameTree(const Value& first, const Value& second) {
    std::vector<std::pair<const Value*, const Value*>> pending{{&first, &second}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (!sameNode(*a, *b)) return false;
        if (a->isArray()) {
            const auto left = a->elements();
            const auto right = b->elements();
            for (size_t i = 0; i < left.size(); ++i) pending.emplace_back(&left[i], &right[i]);
        } else if (a->isObject()) {
            if (!membersInOrder(*a) || !membersInOrder(*b)) return false;
            const auto left = a->members();
            const auto right = b->members();
            for (size_t i = 0; i < left.size(); ++i) {
                if (left[i].name() != right[i].name()) return false;
                pending.emplace_back(&left[i].value, &right[i].value);
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tree = tarn::json::read(std::string(text));
    // A whole document is a value the reader takes, with nothing but white space after it.
    auto whole = tarn::json::readWhole(std::string(text));
    if (whole && (!tree || tarn::json::write(whole->root()) != tarn::json::write(tree->root())))
        std::abort();
    if (!tree) return 0;
    std::string written = tarn::json::write(tree->root());
    auto again = tarn::json::readWhole(written);
    if (!again || !sameTree(tree->root(), again->root())) std::abort();
    if (tarn::json::write(again->root()) != written) std::abort();
    // The text sent as it is written: announced length and bytes are the writer's.
    tarn::json::TextStream stream("", tree->root(), "");
    if (stream.size() != written.size()) std::abort();
    std::string streamed;
    char piece[4096];
    while (size_t got = stream.read(piece)) streamed.append(piece, got);
    if (streamed != written) std::abort();
    return 0;
}
