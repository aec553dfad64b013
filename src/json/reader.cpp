#include <iterator>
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

// An array or object still being read. An object is built where it stands, with the name of
// the member whose value comes next; the elements of an array wait in the reader's element
// stack from `firstElement` on, so that the array is made once, at its final size.
struct OpenContainer {
    Value object;  // null for an array
    Value::object_t* members = nullptr;
    size_t firstElement = 0;
    std::string memberName;
};

// Reads with an explicit stack of open containers instead of recursion, so that no input can
// exhaust the call stack; nesting is limited to kMaxDepth all the same. Every value is made
// in its place: in the result, on the element stack, or as the member of its object. Values
// and text are counted against the budget before they are made.
class Reader {
  public:
    Reader(std::string_view text, const ReadBudget& budget)
        : text_(text), valueLimit_(budget.values), textBudget_(budget.textBytes) {}

    Result<Value> readValue() {
        for (;;) {
            if (!startValue()) return std::unexpected(std::move(error_));
            while (valueDone_) {
                if (open_.empty()) return std::move(result_);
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

    // Makes the next value from `args` where it belongs and returns it.
    template <class... Args>
    Value& place(Args&&... args) {
        valueDone_ = true;
        if (open_.empty()) {
            result_ = Value(std::forward<Args>(args)...);
            return result_;
        }
        OpenContainer& top = open_.back();
        if (top.members == nullptr) return elements_.emplace_back(std::forward<Args>(args)...);
        Value::object_t& members = *top.members;
        // Members usually arrive in order; then the new one goes last without a search.
        if (members.empty() || members.rbegin()->first < top.memberName) {
            return members
                .emplace_hint(members.end(), std::move(top.memberName), std::forward<Args>(args)...)
                ->second;
        }
        // A repeated member name keeps the later value.
        return members
            .insert_or_assign(std::move(top.memberName), Value(std::forward<Args>(args)...))
            .first->second;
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
                return readWord("true", true);
            case 'f':
                return readWord("false", false);
            case 'n':
                return readWord("null", nullptr);
            default:
                return readNumberValue();
        }
    }

    bool openContainer(bool isObject, char closing) {
        if (open_.size() >= kMaxDepth) return failWith(detail::tooDeep(pos_));
        ++pos_;
        if (!nextByte()) return false;
        const auto kind = isObject ? Value::value_t::object : Value::value_t::array;
        if (text_[pos_] == closing) {
            ++pos_;
            place(kind);
            return true;
        }
        OpenContainer& opened = open_.emplace_back();
        opened.firstElement = elements_.size();
        if (!isObject) return true;
        opened.object = Value(kind);
        opened.members = &opened.object.get_ref<Value::object_t&>();
        return readMemberName();
    }

    bool readStringValue() {
        // Most strings are plain bytes up to the closing quotation mark: they are made at
        // their final size at once.
        const size_t plainEnd = detail::runEnd<detail::notPlainFlags>(text_, pos_ + 1);
        if (plainEnd < text_.size() && text_[plainEnd] == '"') {
            if (!textBudget_.take(plainEnd - pos_ - 1))
                return failWith(detail::tooMuchText(textBudget_.limit(), pos_));
            place(std::string(text_.substr(pos_ + 1, plainEnd - pos_ - 1)));
            pos_ = plainEnd + 1;
            return true;
        }
        auto& decoded = place(Value::value_t::string).get_ref<std::string&>();
        auto end = detail::readString(text_, pos_, decoded, textBudget_);
        if (!end) return failWith(std::move(end.error()));
        pos_ = *end;
        return true;
    }

    template <class Literal>
    bool readWord(std::string_view word, Literal value) {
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
        place(std::move(number->value));
        return true;
    }

    // Reads `"name" :` into the innermost open object.
    bool readMemberName() {
        if (!nextByte()) return false;
        if (text_[pos_] != '"') return failWith(unexpectedCharacter(text_, pos_));
        std::string& name = open_.back().memberName;
        name.clear();
        auto end = detail::readString(text_, pos_, name, textBudget_);
        if (!end) return failWith(std::move(end.error()));
        pos_ = *end;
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
        OpenContainer& top = open_.back();
        const bool isObject = top.members != nullptr;
        char c = text_[pos_];
        if (c == ',') {
            ++pos_;
            valueDone_ = false;
            return !isObject || readMemberName();
        }
        if (c != (isObject ? '}' : ']')) return failWith(unexpectedCharacter(text_, pos_));
        ++pos_;
        Value closed = isObject ? std::move(top.object) : takeElements(top.firstElement);
        open_.pop_back();
        place(std::move(closed));
        return true;
    }

    Value takeElements(size_t first) {
        const auto begin = elements_.begin() + static_cast<std::ptrdiff_t>(first);
        Value array(Value::array_t(std::make_move_iterator(begin),
                                   std::make_move_iterator(elements_.end())));
        elements_.erase(begin, elements_.end());
        return array;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<OpenContainer> open_;
    std::vector<Value> elements_;
    Value result_;
    bool valueDone_ = false;
    Error error_;
    size_t valueLimit_;
    size_t valuesRead_ = 0;
    detail::TextBudget textBudget_;
};

const char* kindName(const Value& value) {
    switch (value.type()) {
        case Value::value_t::array:
            return "массив";
        case Value::value_t::string:
            return "строка";
        case Value::value_t::boolean:
            return "логическое значение";
        default:
            return "число";
    }
}

}  // namespace

Result<Value> read(std::string_view text, const ReadBudget& budget) {
    return Reader(text, budget).readValue();
}

Result<Value> readWhole(std::string_view text, const ReadBudget& budget) {
    Reader reader(text, budget);
    auto value = reader.readValue();
    if (!value) return value;
    if (auto end = reader.requireEnd(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

Result<Value> readObject(std::string_view text) {
    auto value = read(text);
    if (!value || value->is_object() || value->is_null()) return value;
    return makeError(std::string("JSON: ожидался один JSON-объект, а не ") + kindName(*value));
}

}  // namespace tarn::json
