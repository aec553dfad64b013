#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "json/arena.h"

namespace tarn::json {

enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Double, String, Array, Object };

struct Member;

// One JSON value in 16 bytes. Strings, element arrays and member arrays live elsewhere: in the
// document's arena, or, for a string read without escapes, in the document's own text. A Value
// is a handle: copying one copies the handle, not the tree, and the tree goes with its arena.
// An object's members are kept in ascending byte order of their names, each name once.
class Value {
  public:
    constexpr Value() noexcept = default;  // null

    static Value boolean(bool value);
    static Value integer(std::int64_t value);
    static Value unsignedInteger(std::uint64_t value);
    static Value real(double value);
    // A string that refers to `text`, which must outlive the value: the document's own text,
    // or a constant.
    static Value borrowedString(std::string_view text);
    // A string whose text is copied into the arena.
    static Value string(Arena& arena, std::string_view text);
    static Value array() { return Value(Kind::Array); }
    static Value object() { return Value(Kind::Object); }
    // An array of copies of `elements`, sized exactly.
    static Value arrayOf(Arena& arena, std::span<const Value> elements);
    // An object of copies of `members`, which must be in ascending byte order, each name once.
    static Value objectOfSorted(Arena& arena, std::span<const Member> members);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBoolean() const { return kind_ == Kind::Boolean; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }
    bool isNumber() const {
        return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Double;
    }

    // Each gives the value of its kind, and false, 0 or the empty text for another kind.
    bool asBoolean() const { return kind_ == Kind::Boolean && payload_.boolean; }
    std::int64_t asInteger() const { return kind_ == Kind::Integer ? payload_.integer : 0; }
    std::uint64_t asUnsigned() const { return kind_ == Kind::Unsigned ? payload_.natural : 0; }
    double asReal() const { return kind_ == Kind::Double ? payload_.real : 0; }
    std::string_view text() const {
        return kind_ == Kind::String ? std::string_view(payload_.text, size_) : std::string_view();
    }

    // Elements of an array or members of an object; 0 for any other kind.
    size_t size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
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
    explicit constexpr Value(Kind kind) noexcept : kind_(kind) {}

    // Room for `count` items, moved to a larger block of the arena when the present one is
    // full. Blocks that the arena handed out exactly sized are full; blocks grown here are
    // powers of two, marked by `grown_`.
    template <class Item>
    Item* roomFor(Arena& arena, Item* items, size_t count);

    Kind kind_ = Kind::Null;
    bool grown_ = false;
    std::uint32_t size_ = 0;  // bytes of a string, elements or members
    union Payload {
        bool boolean;
        std::int64_t integer;
        std::uint64_t natural;
        double real;
        const char* text;
        Value* elements;
        Member* members;
    } payload_{.integer = 0};
};

struct Member {
    const char* nameData;
    std::uint32_t nameSize;
    Value value;

    std::string_view name() const { return {nameData, nameSize}; }
};

static_assert(sizeof(Value) == 16);
static_assert(sizeof(Member) == 32);

// Whether `a` comes before `b` in the order of an object's members: byte by byte, as unsigned
// bytes.
inline bool memberNameLess(std::string_view a, std::string_view b) { return a < b; }

}  // namespace tarn::json
