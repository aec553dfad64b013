#include <optional>
#include <vector>

#include "json/json.h"
#include "json/number_text.h"
#include "json/read_error.h"
#include "json/string_text.h"

namespace tarn::json {
namespace {

using detail::endOfInput;
using detail::unexpectedCharacter;

// An array or object still being read, with the name of the member whose value comes next.
struct OpenContainer {
    Value value;
    std::string memberName;
};

// Reads with an explicit stack of open containers instead of recursion, so that no input can
// exhaust the call stack; nesting is limited to kMaxDepth all the same.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    Result<Value> readValue() {
        for (;;) {
            auto started = startValue();
            if (!started) return std::unexpected(started.error());
            if (!*started) continue;  // a container opened; its first element is next
            Value done = std::move(**started);
            for (;;) {
                if (open_.empty()) return done;
                auto closed = attach(std::move(done));
                if (!closed) return std::unexpected(closed.error());
                if (!*closed) break;  // more elements follow in the same container
                done = std::move(**closed);
            }
        }
    }

  private:
    using Step = Result<std::optional<Value>>;

    void skipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Skips white space and requires one more byte.
    Status nextByte() {
        skipSpace();
        if (pos_ >= text_.size()) return std::unexpected(endOfInput());
        return {};
    }

    // Reads a complete scalar or empty container, or opens a container (nullopt).
    Step startValue() {
        if (auto ready = nextByte(); !ready) return std::unexpected(ready.error());
        switch (text_[pos_]) {
            case '{':
                return openContainer(Value::value_t::object, '}');
            case '[':
                return openContainer(Value::value_t::array, ']');
            case '"':
                return readStringValue();
            case 't':
                return readWord("true", Value(true));
            case 'f':
                return readWord("false", Value(false));
            case 'n':
                return readWord("null", Value(nullptr));
            default:
                return readNumberValue();
        }
    }

    Step openContainer(Value::value_t kind, char closing) {
        if (open_.size() >= kMaxDepth) return std::unexpected(detail::tooDeep(pos_));
        ++pos_;
        if (auto ready = nextByte(); !ready) return std::unexpected(ready.error());
        if (text_[pos_] == closing) {
            ++pos_;
            return Value(kind);
        }
        open_.push_back(OpenContainer{Value(kind), {}});
        if (kind == Value::value_t::object) {
            if (auto name = readMemberName(); !name) return std::unexpected(name.error());
        }
        return std::nullopt;
    }

    Step readStringValue() {
        std::string decoded;
        auto end = detail::readString(text_, pos_, decoded);
        if (!end) return std::unexpected(end.error());
        pos_ = *end;
        return Value(std::move(decoded));
    }

    Step readWord(std::string_view word, Value value) {
        for (size_t i = 0; i < word.size(); ++i) {
            if (pos_ + i >= text_.size()) return std::unexpected(endOfInput());
            if (text_[pos_ + i] != word[i])
                return std::unexpected(unexpectedCharacter(text_, pos_ + i));
        }
        pos_ += word.size();
        return value;
    }

    Step readNumberValue() {
        char c = text_[pos_];
        if (c != '-' && (c < '0' || c > '9'))
            return std::unexpected(unexpectedCharacter(text_, pos_));
        auto number = detail::readNumber(text_, pos_);
        if (!number) return std::unexpected(number.error());
        pos_ = number->end;
        return std::move(number->value);
    }

    // Reads `"name" :` into the innermost open object.
    Status readMemberName() {
        if (auto ready = nextByte(); !ready) return ready;
        if (text_[pos_] != '"') return std::unexpected(unexpectedCharacter(text_, pos_));
        std::string& name = open_.back().memberName;
        name.clear();
        auto end = detail::readString(text_, pos_, name);
        if (!end) return std::unexpected(end.error());
        pos_ = *end;
        if (auto ready = nextByte(); !ready) return ready;
        if (text_[pos_] != ':') return std::unexpected(unexpectedCharacter(text_, pos_));
        ++pos_;
        return {};
    }

    // Puts a finished value into the innermost open container and reads the separator after
    // it. Returns the container when that separator closed it, nullopt when more follow.
    Step attach(Value value) {
        OpenContainer& top = open_.back();
        bool isObject = top.value.is_object();
        if (isObject) {
            // A repeated member name keeps the later value.
            top.value.get_ref<Value::object_t&>().insert_or_assign(std::move(top.memberName),
                                                                   std::move(value));
        } else {
            top.value.get_ref<Value::array_t&>().push_back(std::move(value));
        }
        if (auto ready = nextByte(); !ready) return std::unexpected(ready.error());
        char c = text_[pos_];
        if (c == ',') {
            ++pos_;
            if (isObject) {
                if (auto name = readMemberName(); !name) return std::unexpected(name.error());
            }
            return std::nullopt;
        }
        if (c != (isObject ? '}' : ']')) return std::unexpected(unexpectedCharacter(text_, pos_));
        ++pos_;
        Value closed = std::move(top.value);
        open_.pop_back();
        return closed;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<OpenContainer> open_;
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

Result<Value> read(std::string_view text) { return Reader(text).readValue(); }

Result<Value> readObject(std::string_view text) {
    auto value = read(text);
    if (!value || value->is_object() || value->is_null()) return value;
    return makeError(std::string("JSON: ожидался один JSON-объект, а не ") + kindName(*value));
}

}  // namespace tarn::json
