// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "json/arena.h"

namespace tarn::json {

enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Double, String, Array, Object };

struct Member;

// One JSON value in 12 bytes. Strings, element arrays and member arrays live elsewhere: in the
// document's arena, or, for a string read without escapes, in the document's own text. A Value
// is a handle: copying one copies the handle, not the tree, and the tree goes with its arena.
// An object's members are kept in ascending byte order of their names, each name once.
class Value {
  public:
    constexpr Value() noexcept = default;  // null

    static constexpr size_t kMaxCount = (size_t{1} << 28) - 1;

    static Value boolean(bool value);
    static Value integer(std::int64_t value);
    static Value unsignedInteger(std::uint64_t value);
    static Value real(double value);
    // A string that refers to `text`, which must outlive the value: the document's own text,
    // or a constant.
    static Value borrowedString(std::string_view text);
    // The same for a text known to be written as it is, between quotation marks: printable
    // ASCII without '"', '\\', '<', '>' and '&'. The writer then copies it without a look.
    static Value borrowedPlainString(std::string_view text);
    // A string whose text is copied into the arena.
    static Value string(Arena& arena, std::string_view text);
    static Value array() { return Value(Kind::Array); }
    static Value object() { return Value(Kind::Object); }
    // An array of copies of `elements`, sized exactly.
    static Value arrayOf(Arena& arena, std::span<const Value> elements);
    // An object of copies of `members`, which must be in ascending byte order, each name once.
    static Value objectOfSorted(Arena& arena, std::span<const Member> members);

    Kind kind() const { return static_cast<Kind>(head_ & kKindMask); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isNumber() const {
        return kind() == Kind::Integer || kind() == Kind::Unsigned || kind() == Kind::Double;
    }

    // Each gives the value of its kind, and false, 0 or the empty text for another kind.
    bool asBoolean() const { return kind() == Kind::Boolean && payload_.boolean; }
    std::int64_t asInteger() const { return kind() == Kind::Integer ? payload_.integer : 0; }
    std::uint64_t asUnsigned() const { return kind() == Kind::Unsigned ? payload_.natural : 0; }
    double asReal() const { return kind() == Kind::Double ? payload_.real : 0; }
    // Whether a string's text is written as it is (see borrowedPlainString).
    bool isPlainText() const { return kind() == Kind::String && (head_ & kFlagBit) != 0; }
    std::string_view text() const {
        return kind() == Kind::String ? std::string_view(payload_.text, count())
                                      : std::string_view();
    }

    // Elements of an array or members of an object; 0 for any other kind. A string, an array or
    // an object holds less than kMaxCount bytes, elements or members.
    size_t size() const { return kind() == Kind::Array || kind() == Kind::Object ? count() : 0; }
    bool empty() const { return size() == 0; }

    // The elements of an array; none for another kind.
    std::span<Value> elements();
    std::span<const Value> elements() const;
    // The members of an object in ascending byte order of their names; none for another kind.
    std::span<Member> members();
    std::span<const Member> members() const;

    // The member of that name; null when there is none or this is not an object.
    Value* find(std::string_view name);
    const Value* find(std::string_view name) const;

    // Appends to an array, growing it in the arena.
    void append(Arena& arena, Value element);
    // Keeps the first `count` elements of an array.
    void truncate(size_t count);
    // Sets the member of that name, adding it in its place when the object has none; the name
    // of a new member is copied into the arena. A value that is not an object is replaced by an
    // empty object first. Returns the member's value.
    Value& set(Arena& arena, std::string_view name, Value value);
    // Removes the member of that name; tells whether there was one.
    bool erase(std::string_view name);

  private:
    explicit constexpr Value(Kind kind) noexcept : head_(static_cast<std::uint32_t>(kind)) {}

    static constexpr std::uint32_t kKindMask = 0x7;
    // An array's or object's block was grown here; a string's text needs no escape.
    static constexpr std::uint32_t kFlagBit = 0x8;
    static constexpr int kCountShift = 4;

    // Bytes of a string, elements or members.
    size_t count() const { return head_ >> kCountShift; }
    void setCount(size_t count);
    bool grown() const { return (head_ & kFlagBit) != 0; }

    // Room for `wanted` items, moved to a larger block of the arena when the present one is
    // full. Blocks that the arena handed out exactly sized are full; blocks grown here are
    // powers of two, marked by the grown bit.
    template <class Item>
    Item* roomFor(Arena& arena, Item* items, size_t wanted);

    // The kind, the grown bit and the count, packed so that a value takes 12 bytes: a large
    // rule is a million of them, and every byte less is a megabyte less to fault in and copy.
    std::uint32_t head_ = 0;
    union Payload {
        bool boolean;
        std::int64_t integer;
        std::uint64_t natural;
        double real;
        const char* text;
        Value* elements;
        Member* members;
    } payload_{.integer = 0};
} __attribute__((packed, aligned(4)));

struct Member {
    const char* nameData;
    std::uint32_t nameSize;
    Value value;

    std::string_view name() const { return {nameData, nameSize}; }
};

static_assert(sizeof(Value) == 12);
static_assert(sizeof(Member) == 24);

// Whether `a` comes before `b` in the order of an object's members: byte by byte, as unsigned
// bytes.
inline bool memberNameLess(std::string_view a, std::string_view b) { return a < b; }

}  // namespace tarn::json
