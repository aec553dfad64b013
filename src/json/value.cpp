#include "json/value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace tarn::json {

namespace {

// Sizes are 32-bit: no document within the reader's budget comes near, and an edit that would
// pass the bound has run out of memory long before.
std::uint32_t checkedSize(size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    return static_cast<std::uint32_t>(size);
}

constexpr size_t kFirstCapacity = 4;

// The index of the first member whose name is not before `name`.
size_t lowerBound(std::span<const Member> members, std::string_view name) {
    const auto at = std::ranges::partition_point(
        members, [&](const Member& member) { return memberNameLess(member.name(), name); });
    return static_cast<size_t>(at - members.begin());
}

}  // namespace

Value Value::boolean(bool value) {
    Value v(Kind::Boolean);
    v.payload_.boolean = value;
    return v;
}

Value Value::integer(std::int64_t value) {
    Value v(Kind::Integer);
    v.payload_.integer = value;
    return v;
}

Value Value::unsignedInteger(std::uint64_t value) {
    Value v(Kind::Unsigned);
    v.payload_.natural = value;
    return v;
}

Value Value::real(double value) {
    Value v(Kind::Double);
    v.payload_.real = value;
    return v;
}

Value Value::borrowedString(std::string_view text) {
    Value v(Kind::String);
    v.size_ = checkedSize(text.size());
    v.payload_.text = text.data();
    return v;
}

Value Value::string(Arena& arena, std::string_view text) {
    return borrowedString(arena.copy(text));
}

Value Value::arrayOf(Arena& arena, std::span<const Value> elements) {
    Value v(Kind::Array);
    if (elements.empty()) return v;
    v.size_ = checkedSize(elements.size());
    v.payload_.elements = arena.allocateArray<Value>(elements.size());
    std::ranges::copy(elements, v.payload_.elements);
    return v;
}

Value Value::objectOfSorted(Arena& arena, std::span<const Member> members) {
    Value v(Kind::Object);
    if (members.empty()) return v;
    v.size_ = checkedSize(members.size());
    v.payload_.members = arena.allocateArray<Member>(members.size());
    std::ranges::copy(members, v.payload_.members);
    return v;
}

std::span<Value> Value::elements() {
    if (kind_ != Kind::Array || size_ == 0) return {};
    return {payload_.elements, size_};
}

std::span<const Value> Value::elements() const {
    if (kind_ != Kind::Array || size_ == 0) return {};
    return {payload_.elements, size_};
}

std::span<Member> Value::members() {
    if (kind_ != Kind::Object || size_ == 0) return {};
    return {payload_.members, size_};
}

std::span<const Member> Value::members() const {
    if (kind_ != Kind::Object || size_ == 0) return {};
    return {payload_.members, size_};
}

Value* Value::find(std::string_view name) {
    const auto members = this->members();
    const size_t at = lowerBound(members, name);
    return at < members.size() && members[at].name() == name ? &members[at].value : nullptr;
}

const Value* Value::find(std::string_view name) const {
    return const_cast<Value*>(this)->find(name);
}

template <class Item>
Item* Value::roomFor(Arena& arena, Item* items, size_t count) {
    const size_t capacity = grown_ ? std::max(kFirstCapacity, std::bit_ceil(size_t{size_})) : size_;
    if (count <= capacity) return items;
    const size_t larger = std::max(kFirstCapacity, std::bit_ceil(count));
    Item* moved = arena.allocateArray<Item>(larger);
    if (size_ > 0) std::memcpy(static_cast<void*>(moved), items, size_ * sizeof(Item));
    grown_ = true;
    return moved;
}

void Value::append(Arena& arena, Value element) {
    if (kind_ != Kind::Array) return;
    payload_.elements = roomFor(arena, payload_.elements, size_t{size_} + 1);
    payload_.elements[size_] = element;
    size_ = checkedSize(size_t{size_} + 1);
}

void Value::truncate(size_t count) {
    if (kind_ == Kind::Array && count < size_) size_ = static_cast<std::uint32_t>(count);
}

Value& Value::set(Arena& arena, std::string_view name, Value value) {
    if (kind_ != Kind::Object) *this = object();
    if (Value* present = find(name)) return *present = value;
    const size_t at = lowerBound(members(), name);
    payload_.members = roomFor(arena, payload_.members, size_t{size_} + 1);
    Member* place = payload_.members + at;
    std::memmove(static_cast<void*>(place + 1), place, (size_ - at) * sizeof(Member));
    const auto stored = arena.copy(name);
    *place = Member{stored.data(), checkedSize(stored.size()), value};
    ++size_;
    return place->value;
}

bool Value::erase(std::string_view name) {
    const auto members = this->members();
    const size_t at = lowerBound(members, name);
    if (at == members.size() || members[at].name() != name) return false;
    Member* place = payload_.members + at;
    std::memmove(static_cast<void*>(place), place + 1, (size_ - at - 1) * sizeof(Member));
    --size_;
    return true;
}

}  // namespace tarn::json
