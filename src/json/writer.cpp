#include <utility>
#include <vector>

#include "json/json.h"
#include "json/number_text.h"
#include "json/string_text.h"
#include "json/text_stream.h"

namespace tarn::json {
namespace {

using detail::appendNumber;

constexpr int kScalarsPerStep = 64;

void appendScalar(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Kind::String:
            if (value.isPlainText())
                detail::appendPlainString(out, value.text());
            else
                detail::appendString(out, value.text());
            return;
        case Kind::Boolean:
            out += value.asBoolean() ? "true" : "false";
            return;
        case Kind::Integer:
            appendNumber(out, value.asInteger());
            return;
        case Kind::Unsigned:
            appendNumber(out, value.asUnsigned());
            return;
        case Kind::Double:
            appendNumber(out, value.asReal());
            return;
        default:
            out += "null";
            return;
    }
}

using Frame = detail::WriteSteps::Frame;

// Writes `value`, or opens a frame for a non-empty container.
void begin(std::string& out, std::vector<Frame>& frames, const Value& value) {
    if (value.isArray()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        frames.push_back(Frame{value.elements(), {}, false});
    } else if (value.isObject()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        frames.push_back(Frame{{}, value.members(), true});
    } else {
        appendScalar(out, value);
    }
}

// The next value of the innermost frame, after writing what precedes it; nullptr once the
// frame has been closed.
const Value* advance(std::string& out, std::vector<Frame>& frames) {
    Frame& top = frames.back();
    if (top.isObject ? top.members.empty() : top.elements.empty()) {
        out += top.isObject ? '}' : ']';
        frames.pop_back();
        return nullptr;
    }
    if (!top.first) out += ',';
    top.first = false;
    if (!top.isObject) {
        const Value* next = &top.elements.front();
        top.elements = top.elements.subspan(1);
        return next;
    }
    const Member& member = top.members.front();
    top.members = top.members.subspan(1);
    detail::appendString(out, member.name());
    out += ':';
    return &member.value;
}

}  // namespace

namespace detail {

bool WriteSteps::next(std::string& out) {
    if (next_ != nullptr) {
        begin(out, frames_, *std::exchange(next_, nullptr));
        return true;
    }
    if (frames_.empty()) return false;
    next_ = advance(out, frames_);
    // Most of a rule is lists of strings: a run of scalars is written in one step, up to a
    // bound that keeps a step's text small.
    for (int n = 0;
         n < kScalarsPerStep && next_ != nullptr && !next_->isArray() && !next_->isObject(); ++n) {
        appendScalar(out, *next_);
        next_ = advance(out, frames_);
    }
    return true;
}

}  // namespace detail

// Iterative like the reader: a tree of any depth writes without deep recursion.
void writeTo(std::string& out, const Value& value) {
    detail::WriteSteps steps(value);
    while (steps.next(out)) {
    }
}

void writeStringTo(std::string& out, std::string_view text) { detail::appendString(out, text); }

std::string write(const Value& value) {
    std::string out;
    writeTo(out, value);
    return out;
}

}  // namespace tarn::json
