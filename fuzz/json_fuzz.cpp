// Reads arbitrary bytes; every accepted document must write and read back, as a whole document,
// to the same tree, and its written text must be a fixed point of reading and writing.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.h"

namespace {

using tarn::json::Value;

// A whole double below 1e21 is written as an integer literal and may read back as an
// integer: the kind changes, the number must not.
bool doubleEqualsInteger(double d, const Value& integer) {
    if (integer.is_number_unsigned()) {
        return d >= 0 && d < 0x1p64 &&
               static_cast<std::uint64_t>(d) == integer.get<std::uint64_t>();
    }
    return d >= -0x1p63 && d < 0x1p63 &&
           static_cast<std::int64_t>(d) == integer.get<std::int64_t>();
}

bool sameNumber(const Value& a, const Value& b) {
    if (a.is_number_float() && b.is_number_float()) {
        return std::bit_cast<std::uint64_t>(a.get<double>()) ==
               std::bit_cast<std::uint64_t>(b.get<double>());
    }
    if (a.is_number_float() != b.is_number_float()) {
        // Only the original can be the double; "-0" reads back as a double again.
        if (!a.is_number_float()) return false;
        double d = a.get<double>();
        return !(d == 0 && std::signbit(d)) && doubleEqualsInteger(d, b);
    }
    if (a.type() != b.type()) return false;
    return a.is_number_unsigned() ? a.get<std::uint64_t>() == b.get<std::uint64_t>()
                                  : a.get<std::int64_t>() == b.get<std::int64_t>();
}

bool sameNode(const Value& a, const Value& b) {
    if (a.is_number() && b.is_number()) return sameNumber(a, b);
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Value::value_t::string:
            return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
        case Value::value_t::boolean:
            return a.get<bool>() == b.get<bool>();
        case Value::value_t::array:
        case Value::value_t::object:
            return a.size() == b.size();
        default:
            return true;
    }
}

// Compares without recursion: the trees may be 10,000 levels deep.
bool sameTree(const Value& first, const Value& second) {
    std::vector<std::pair<const Value*, const Value*>> pending{{&first, &second}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        if (!sameNode(*a, *b)) return false;
        if (a->is_array()) {
            for (size_t i = 0; i < a->size(); ++i) pending.emplace_back(&(*a)[i], &(*b)[i]);
        } else if (a->is_object()) {
            const auto& left = a->get_ref<const Value::object_t&>();
            const auto& right = b->get_ref<const Value::object_t&>();
            for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
                if (l->first != r->first) return false;
                pending.emplace_back(&l->second, &r->second);
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto tree = tarn::json::read(text);
    // A whole document is a value the reader takes, with nothing but white space after it.
    auto whole = tarn::json::readWhole(text);
    if (whole && (!tree || tarn::json::write(*whole) != tarn::json::write(*tree))) std::abort();
    if (!tree) return 0;
    std::string written = tarn::json::write(*tree);
    auto again = tarn::json::readWhole(written);
    if (!again || !sameTree(*tree, *again)) std::abort();
    if (tarn::json::write(*again) != written) std::abort();
    return 0;
}
