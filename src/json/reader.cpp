// SPDX-License-Identifier: Apache-2.0
#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "json/byte_scan.h"
#include "json/json.h"
#include "json/number_text.h"
#include "json/read_error.h"
#include "json/string_text.h"

namespace tarn::json {
namespace {

using detail::endOfInput;
using detail::unexpectedCharacter;

// An array or object still being read. Its elements or members wait on the reader's stack of
// them from `first` on, so that the container is made once, at its final size, in the arena.
struct OpenContainer {
    bool isObject;
    size_t first;
    std::string_view memberName;  // of the member whose value comes next
};

bool nameLess(const Member& a, const Member& b) { return memberNameLess(a.name(), b.name()); }

// The characters that a string may hold unescaped in JSON text but that the writer escapes.
bool isWrittenEscaped(char c) { return c == '<' || c == '>' || c == '&'; }

// Puts the members in byte order of their names and keeps, of a repeated name, the value that
// came last. Members usually arrive in order already, which one pass finds out. Otherwise their
// places are sorted by name and then by place, so that the last of a repeated name is known
// without a stable sort, and the members are laid out anew through `scratch`.
std::span<const Member> orderMembers(std::span<Member> members, std::vector<std::uint32_t>& order,
                                     std::vector<Member>& scratch) {
    if (std::ranges::adjacent_find(members, std::not_fn(nameLess)) == members.end()) return members;
    order.resize(members.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
        const auto nameA = members[a].name(), nameB = members[b].name();
        return memberNameLess(nameA, nameB) || (nameA == nameB && a < b);
    });
    scratch.clear();
    for (size_t n = 0; n < order.size(); ++n) {
        const bool repeated =
            n + 1 < order.size() && members[order[n + 1]].name() == members[order[n]].name();
        if (!repeated) scratch.push_back(members[order[n]]);
    }
    std::ranges::copy(scratch, members.begin());
    return members.first(scratch.size());
}

// Reads with an explicit stack of open containers instead of recursion, so that no input can
// exhaust the call stack; nesting is limited to kMaxDepth all the same. Strings without escapes
// are borrowed from the document's text; values and text are counted against the budget
// before they are made.
class Reader {
  public:
    Reader(Document& document, const ReadBudget& budget)
        : document_(document),
          arena_(document.arena()),
          text_(document.text()),
          valueLimit_(budget.values),
          textBudget_(budget.textBytes) {}

    Status readValue() {
        for (;;) {
            if (!startValue()) return std::unexpected(std::move(error_));
            while (valueDone_) {
                if (open_.empty()) return {};
                if (!afterElement()) return std::unexpected(std::move(error_));
            }
        }
    }

    // After readValue(): anything but white space left is an error at its first character.
    Status requireEnd() {
        skipSpace();
        if (pos_ == text_.size()) return {};
        return std::unexpected(unexpectedCharacter(text_, pos_));
    }

  private:
    bool failWith(Error error) {
        error_ = std::move(error);
        return false;
    }

    void skipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Skips white space and requires one more byte.
    bool nextByte() {
        skipSpace();
        return pos_ < text_.size() || failWith(endOfInput());
    }

    // Puts a finished value where it belongs.
    void place(Value value) {
        valueDone_ = true;
        if (open_.empty()) {
            document_.root() = value;
            return;
        }
        OpenContainer& top = open_.back();
        if (top.isObject)
            members_.push_back(Member{top.memberName.data(),
                                      static_cast<std::uint32_t>(top.memberName.size()), value});
        else
            elements_.push_back(value);
    }

    // Reads a complete scalar or empty container, or opens a container (valueDone_ false).
    bool startValue() {
        valueDone_ = false;
        if (!nextByte()) return false;
        if (valuesRead_ == valueLimit_) return failWith(detail::tooManyValues(valueLimit_, pos_));
        ++valuesRead_;
        switch (text_[pos_]) {
            case '{':
                return openContainer(true, '}');
            case '[':
                return openContainer(false, ']');
            case '"':
                return readStringValue();
            case 't':
                return readWord("true", Value::boolean(true));
            case 'f':
                return readWord("false", Value::boolean(false));
            case 'n':
                return readWord("null", Value());
            default:
                return readNumberValue();
        }
    }

    bool openContainer(bool isObject, char closing) {
        if (open_.size() >= kMaxDepth) return failWith(detail::tooDeep(pos_));
        ++pos_;
        if (!nextByte()) return false;
        if (text_[pos_] == closing) {
            ++pos_;
            place(isObject ? Value::object() : Value::array());
            return true;
        }
        open_.push_back({isObject, isObject ? members_.size() : elements_.size(), {}});
        return !isObject || readMemberName();
    }

    // The text of the string literal at pos_: borrowed from the document's text when it has
    // no escapes, which is how most strings come, otherwise decoded into the arena. `safe` tells
    // whether the text is also written as it is. Text over the budget is reported at the
    // opening quotation mark of a value and at the first character of a member name.
    bool readText(std::string_view& out, bool& safe, bool isName) {
        // What the writer must escape is what the reader must decode, and '<', '>' and '&'.
        const size_t safeEnd = detail::runEnd<detail::notSafeFlags>(text_, pos_ + 1);
        safe = safeEnd < text_.size() && text_[safeEnd] == '"';
        const size_t plainEnd = safe || safeEnd == text_.size() || !isWrittenEscaped(text_[safeEnd])
                                    ? safeEnd
                                    : detail::runEnd<detail::notPlainFlags>(text_, safeEnd);
        if (plainEnd < text_.size() && text_[plainEnd] == '"') {
            const size_t size = plainEnd - pos_ - 1;
            if (!textBudget_.take(size))
                return failWith(detail::tooMuchText(textBudget_.limit(), pos_ + (isName ? 1 : 0)));
            out = text_.substr(pos_ + 1, size);
            pos_ = plainEnd + 1;
            return true;
        }
        safe = false;
        decoded_.clear();
        auto end = detail::readString(text_, pos_, decoded_, textBudget_);
        if (!end) return failWith(std::move(end.error()));
        pos_ = *end;
        out = arena_.copy(decoded_);
        return true;
    }

    bool readStringValue() {
        std::string_view text;
        bool safe = false;
        if (!readText(text, safe, false)) return false;
        place(safe ? Value::borrowedPlainString(text) : Value::borrowedString(text));
        return true;
    }

    bool readWord(std::string_view word, Value value) {
        for (size_t i = 0; i < word.size(); ++i) {
            if (pos_ + i >= text_.size()) return failWith(endOfInput());
            if (text_[pos_ + i] != word[i]) return failWith(unexpectedCharacter(text_, pos_ + i));
        }
        pos_ += word.size();
        place(value);
        return true;
    }

    bool readNumberValue() {
        char c = text_[pos_];
        if (c != '-' && (c < '0' || c > '9')) return failWith(unexpectedCharacter(text_, pos_));
        auto number = detail::readNumber(text_, pos_);
        if (!number) return failWith(std::move(number.error()));
        pos_ = number->end;
        place(number->value);
        return true;
    }

    // Reads `"name" :` for the innermost open object.
    bool readMemberName() {
        if (!nextByte()) return false;
        if (text_[pos_] != '"') return failWith(unexpectedCharacter(text_, pos_));
        bool safe = false;
        if (!readText(open_.back().memberName, safe, true)) return false;
        if (!nextByte()) return false;
        if (text_[pos_] != ':') return failWith(unexpectedCharacter(text_, pos_));
        ++pos_;
        return true;
    }

    // Reads the separator after a finished element of the innermost open container. A comma
    // asks for the next element (valueDone_ false); the closing bracket finishes the container,
    // which is then placed in its own parent as the finished value.
    bool afterElement() {
        if (!nextByte()) return false;
        const OpenContainer top = open_.back();
        char c = text_[pos_];
        if (c == ',') {
            ++pos_;
            valueDone_ = false;
            return !top.isObject || readMemberName();
        }
        if (c != (top.isObject ? '}' : ']')) return failWith(unexpectedCharacter(text_, pos_));
        ++pos_;
        open_.pop_back();
        place(top.isObject ? closeObject(top.first) : closeArray(top.first));
        return true;
    }

    Value closeArray(size_t first) {
        const auto elements = std::span(elements_).subspan(first);
        Value array = Value::arrayOf(arena_, elements);
        elements_.resize(first);
        return array;
    }

    Value closeObject(size_t first) {
        const auto members = orderMembers(std::span(members_).subspan(first), order_, scratch_);
        Value object = Value::objectOfSorted(arena_, members);
        members_.resize(first);
        return object;
    }

    Document& document_;
    Arena& arena_;
    std::string_view text_;
    size_t pos_ = 0;
    std::vector<OpenContainer> open_;
    std::vector<Value> elements_;
    std::vector<Member> members_;
    std::vector<std::uint32_t> order_;  // for members that came out of order
    std::vector<Member> scratch_;
    std::string decoded_;
    bool valueDone_ = false;
    Error error_;
    size_t valueLimit_;
    size_t valuesRead_ = 0;
    detail::TextBudget textBudget_;
};

const char* kindName(const Value& value) {
    switch (value.kind()) {
        case Kind::Array:
            return "массив";
        case Kind::String:
            return "строка";
        case Kind::Boolean:
            return "логическое значение";
        default:
            return "число";
    }
}

Result<Document> readDocument(std::string text, const ReadBudget& budget, bool whole) {
    Document document(std::move(text));
    Reader reader(document, budget);
    if (auto read = reader.readValue(); !read) return std::unexpected(std::move(read.error()));
    if (whole) {
        if (auto end = reader.requireEnd(); !end) return std::unexpected(std::move(end.error()));
    }
    return document;
}

}  // namespace

Result<Document> read(std::string text, const ReadBudget& budget) {
    return readDocument(std::move(text), budget, false);
}

Result<Document> readWhole(std::string text, const ReadBudget& budget) {
    return readDocument(std::move(text), budget, true);
}

Result<Document> readObject(std::string text) {
    auto document = read(std::move(text));
    if (!document) return document;
    const Value& root = document->root();
    if (root.isObject() || root.isNull()) return document;
    return makeError(std::string("JSON: ожидался один JSON-объект, а не ") + kindName(root));
}

}  // namespace tarn::json
