#include <vector>

#include "json/json.h"
#include "json/number_text.h"
#include "json/string_text.h"

namespace tarn::json {
namespace {

using detail::appendNumber;

void appendScalar(std::string& out, const Value& value) {
    switch (value.type()) {
        case Value::value_t::string:
            detail::appendString(out, value.get_ref<const Value::string_t&>());
            return;
        case Value::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            return;
        case Value::value_t::number_integer:
            appendNumber(out, value.get<std::int64_t>());
            return;
        case Value::value_t::number_unsigned:
            appendNumber(out, value.get<std::uint64_t>());
            return;
        case Value::value_t::number_float:
            appendNumber(out, value.get<double>());
            return;
        default:
            out += "null";
            return;  // null, and kinds that JSON text cannot hold
    }
}

// A non-empty array or object being written: where its next element is.
struct Frame {
    bool isObject;
    Value::array_t::const_iterator element, elementsEnd;
    Value::object_t::const_iterator member, membersEnd;
    bool first = true;
};

// Writes `value`, or opens a frame for a non-empty container.
void begin(std::string& out, std::vector<Frame>& frames, const Value& value) {
    if (value.is_array() && !value.empty()) {
        const auto& elements = value.get_ref<const Value::array_t&>();
        out += '[';
        frames.push_back(Frame{false, elements.begin(), elements.end(), {}, {}});
    } else if (value.is_object() && !value.empty()) {
        const auto& members = value.get_ref<const Value::object_t&>();
        out += '{';
        frames.push_back(Frame{true, {}, {}, members.begin(), members.end()});
    } else if (value.is_array()) {
        out += "[]";
    } else if (value.is_object()) {
        out += "{}";
    } else {
        appendScalar(out, value);
    }
}

// The next value of the innermost frame, after writing what precedes it; nullptr once the
// frame has been closed.
const Value* advance(std::string& out, std::vector<Frame>& frames) {
    Frame& top = frames.back();
    if (top.isObject) {
        if (top.member == top.membersEnd) {
            out += '}';
            frames.pop_back();
            return nullptr;
        }
        if (!top.first) out += ',';
        top.first = false;
        detail::appendString(out, top.member->first);
        out += ':';
        return &(top.member++)->second;
    }
    if (top.element == top.elementsEnd) {
        out += ']';
        frames.pop_back();
        return nullptr;
    }
    if (!top.first) out += ',';
    top.first = false;
    return &*top.element++;
}

}  // namespace

// Iterative like the reader: a tree of any depth writes without deep recursion.
void writeTo(std::string& out, const Value& value) {
    std::vector<Frame> frames;
    begin(out, frames, value);
    while (!frames.empty()) {
        if (const Value* next = advance(out, frames)) begin(out, frames, *next);
    }
}

void writeStringTo(std::string& out, std::string_view text) { detail::appendString(out, text); }

std::string write(const Value& value) {
    std::string out;
    writeTo(out, value);
    return out;
}

}  // namespace tarn::json
