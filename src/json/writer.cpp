// SPDX-License-Identifier: Apache-2.0
#include <utility>
#include <vector>

#include "json/json.h"
#include "json/number_text.h"
#include "json/string_text.h"
#include "json/text_stream.h"

namespace tarn::json {
namespace {

using detail::appendNumber;
using Frame = detail::WriteSteps::Frame;
using detail::StringPieces;

constexpr int kScalarsPerStep = 64;
// A string longer than this is written a piece at a time; a shorter one, whose text takes at
// most six bytes a character, is written whole within a step.
constexpr size_t kLongString =
    (detail::WriteSteps::kStepBytes - 2) / detail::kLongestWrittenCharacter;

bool isScalar(const Value& value) { return !value.isArray() && !value.isObject(); }

size_t roomLeft(const std::string& out, size_t stepEnd) {
    return out.size() < stepEnd ? stepEnd - out.size() : 0;
}

// Opens a string too long for one step and writes what of it fits in this one.
void openString(std::string& out, StringPieces& string, std::string_view text, bool isName,
                size_t stepEnd) {
    string.open(out, text, isName);
    string.writeOn(out, roomLeft(out, stepEnd));
}

void appendScalar(std::string& out, StringPieces& string, const Value& value, size_t stepEnd) {
    switch (value.kind()) {
        case Kind::String:
            if (value.text().size() > kLongString)
                openString(out, string, value.text(), false, stepEnd);
            else if (value.isPlainText())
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

// Writes `value`, or opens a frame for a non-empty container.
void begin(std::string& out, std::vector<Frame>& frames, StringPieces& string, const Value& value,
           size_t stepEnd) {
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
        appendScalar(out, string, value, stepEnd);
    }
}

// The next value of the innermost frame, after writing what precedes it; nullptr once the
// frame has been closed.
const Value* advance(std::string& out, std::vector<Frame>& frames, StringPieces& string,
                     size_t stepEnd) {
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
    if (member.name().size() > kLongString) {
        openString(out, string, member.name(), true, stepEnd);
    } else {
        detail::appendString(out, member.name());
        out += ':';
    }
    return &member.value;
}

}  // namespace

namespace detail {

bool WriteSteps::next(std::string& out) {
    const size_t stepEnd = out.size() + kStepBytes;
    // A string left open by the last step goes on first, in a step of its own.
    if (string_.isOpen()) {
        string_.writeOn(out, kStepBytes);
        return true;
    }
    if (next_ != nullptr) {
        begin(out, frames_, string_, *std::exchange(next_, nullptr), stepEnd);
        return true;
    }
    if (frames_.empty()) return false;
    const Value* next = advance(out, frames_, string_, stepEnd);
    // Most of a rule is lists of strings: a run of scalars is written in one step, up to a
    // bound that keeps a step's text small. A string left open ends the step.
    for (int n = 0; n < kScalarsPerStep && next != nullptr && isScalar(*next) &&
                    !string_.isOpen() && out.size() < stepEnd;
         ++n) {
        appendScalar(out, string_, *next, stepEnd);
        next = string_.isOpen() ? nullptr : advance(out, frames_, string_, stepEnd);
    }
    next_ = next;
    return true;
}

}  // namespace detail

// Iterative like the reader: a tree of any depth writes without deep recursion.
void writeTo(std::string& out, const Value& value) {
    detail::WriteSteps steps(value);
    while (steps.next(out)) {
    }
}

bool writeTo(std::ostream& out, const Value& value) {
    detail::WriteSteps steps(value);
    std::string piece;
    for (bool more = true; more && out;) {
        more = steps.next(piece);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        piece.clear();
    }
    return static_cast<bool>(out);
}

void writeStringTo(std::string& out, std::string_view text) { detail::appendString(out, text); }

std::string write(const Value& value) {
    std::string out;
    writeTo(out, value);
    return out;
}

}  // namespace tarn::json
