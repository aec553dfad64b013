// SPDX-License-Identifier: Apache-2.0
#include "json/value.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

namespace tarn::json {

namespace {

// Must be a power of two: roomFor() uses it both to size a block and to work out that block's
// capacity again later.
constexpr size_t kFirstCapacity = 4;

// The index of the first member whose name is not before `name`.
size_t lowerBound(std::span<const Member> members, std::string_view name) {
    // A binary search, so it is right only while the members are sorted by memberNameLess(). When
    // all names come before `name`, the result is members.size(), which callers check before
    // indexing.
    const auto at = std::ranges::partition_point(
        members, [&](const Member& member) { return memberNameLess(member.name(), name); });
    return static_cast<size_t>(at - members.begin());
}

}  // namespace

// Counts are 28-bit: no document within the reader's budget comes near (its strings are shorter
// than the transport's body bound), and an edit that would pass the bound has run out of memory
// long before.
void Value::setCount(size_t count) {
    // Tested before the shift, which would push higher bits out of the 32-bit head.
    if (count > kMaxCount) throw std::bad_alloc();
    // Kind and flag survive a change of count: an array (kind 6) of 3 elements has the head 0x36,
    // or 0x3e once grown.
    head_ = (head_ & (kKindMask | kFlagBit)) | static_cast<std::uint32_t>(count << kCountShift);
}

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
    v.setCount(text.size());
    v.payload_.text = text.data();
    return v;
}

Value Value::borrowedPlainString(std::string_view text) {
    Value v = borrowedString(text);
    v.head_ |= kFlagBit;
    return v;
}

Value Value::string(Arena& arena, std::string_view text) {
    return borrowedString(arena.copy(text));
}

Value Value::arrayOf(Arena& arena, std::span<const Value> elements) {
    Value v(Kind::Array);
    // An empty array takes no block; elements() tests the count before it uses the pointer.
    if (elements.empty()) return v;
    v.setCount(elements.size());
    v.payload_.elements = arena.allocateArray<Value>(elements.size());
    std::ranges::copy(elements, v.payload_.elements);
    return v;
}

// The order of `members` is not checked here, yet find(), set() and erase() search by halves and
// rely on it.
Value Value::objectOfSorted(Arena& arena, std::span<const Member> members) {
    Value v(Kind::Object);
    if (members.empty()) return v;
    v.setCount(members.size());
    v.payload_.members = arena.allocateArray<Member>(members.size());
    std::ranges::copy(members, v.payload_.members);
    return v;
}

std::span<Value> Value::elements() {
    if (kind() != Kind::Array || count() == 0) return {};
    return {payload_.elements, count()};
}

std::span<const Value> Value::elements() const {
    if (kind() != Kind::Array || count() == 0) return {};
    return {payload_.elements, count()};
}

std::span<Member> Value::members() {
    if (kind() != Kind::Object || count() == 0) return {};
    return {payload_.members, count()};
}

std::span<const Member> Value::members() const {
    if (kind() != Kind::Object || count() == 0) return {};
    return {payload_.members, count()};
}

Value* Value::find(std::string_view name) {
    const auto members = this->members();
    const size_t at = lowerBound(members, name);
    // The search gives only the place where the name belongs, so the name found there must still
    // be compared.
    return at < members.size() && members[at].name() == name ? &members[at].value : nullptr;
}

const Value* Value::find(std::string_view name) const {
    return const_cast<Value*>(this)->find(name);
}

// Capacity is not stored but derived from the count. An exact array of 5 has capacity 5; a sixth
// element moves it to a block of 8, and counts 5 to 8 then give 8 again. After removals the
// derived figure may be below the real one, which costs an early move but never an overrun.
template <class Item>
Item* Value::roomFor(Arena& arena, Item* items, size_t wanted) {
    const size_t capacity = grown() ? std::max(kFirstCapacity, std::bit_ceil(count())) : count();
    if (wanted <= capacity) return items;
    const size_t larger = std::max(kFirstCapacity, std::bit_ceil(wanted));
    Item* moved = arena.allocateArray<Item>(larger);
    // An empty value may have no block to copy from.
    if (count() > 0) std::memcpy(static_cast<void*>(moved), items, count() * sizeof(Item));
    head_ |= kFlagBit;
    return moved;
}

void Value::append(Arena& arena, Value element) {
    if (kind() != Kind::Array) return;
    // The count is raised only after this call, which needs the old one to derive the capacity and
    // to know how many items to move.
    payload_.elements = roomFor(arena, payload_.elements, count() + 1);
    payload_.elements[count()] = element;
    setCount(count() + 1);
}

void Value::truncate(size_t count) {
    if (kind() == Kind::Array && count < this->count()) setCount(count);
}

Value& Value::set(Arena& arena, std::string_view name, Value value) {
    // The fresh object has count 0 and a clear flag, so nothing of the former payload is read as
    // members.
    if (kind() != Kind::Object) *this = object();
    if (Value* present = find(name)) return *present = value;
    const size_t at = lowerBound(members(), name);
    if (name.size() > kMaxCount) throw std::bad_alloc();
    // `place` is computed after this, since the block may move; the index `at` stays good.
    payload_.members = roomFor(arena, payload_.members, count() + 1);
    Member* place = payload_.members + at;
    // The ranges overlap, hence memmove. Adding "b" to "a", "c" gives `at` 1 and shifts 2 - 1 = 1
    // member.
    std::memmove(static_cast<void*>(place + 1), place, (count() - at) * sizeof(Member));
    const auto stored = arena.copy(name);
    *place = Member{stored.data(), static_cast<std::uint32_t>(stored.size()), value};
    setCount(count() + 1);
    // The reference holds until a later set() or erase() shifts the members or moves the block.
    return place->value;
}

bool Value::erase(std::string_view name) {
    const auto members = this->members();
    const size_t at = lowerBound(members, name);
    if (at == members.size() || members[at].name() != name) return false;
    Member* place = payload_.members + at;
    // Closes the gap and keeps the order: erasing index 1 of 3 moves 3 - 1 - 1 = 1 member, and
    // erasing the last moves none.
    std::memmove(static_cast<void*>(place), place + 1, (count() - at - 1) * sizeof(Member));
    setCount(count() - 1);
    return true;
}

}  // namespace tarn::json
