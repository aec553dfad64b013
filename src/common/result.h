// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tarn {

// An error is its message text; wrapping only ever adds a prefix in front. The text is kept as
// the peers gave it: whoever shows it to a person escapes it then. `multiLine` marks a message
// whose line feeds and tabs are meant (a quoted answer body, a list of lines), which the person
// sees as such; in any other message they are shown escaped like every control character.
// `step`, when a command set it, names the step that failed in one stable word for programs
// ("login", "get-rule", ...): a static text, never freed.
struct Error {
    std::string message;
    bool multiLine = false;
    const char* step = nullptr;
};

// A value or the error that stopped it. The type is [[nodiscard]], so every function that
// returns one is, and a result dropped on the floor does not compile.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
  public:
    using std::expected<T, Error>::expected;
    Result(std::expected<T, Error> other) : std::expected<T, Error>(std::move(other)) {}
};

using Status = Result<void>;

inline std::unexpected<Error> makeError(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

inline Error wrap(std::string_view prefix, const Error& inner) {
    return Error{std::string(prefix) + inner.message, inner.multiLine, inner.step};
}

// The error as it is, named as a failure of `step` unless a step below already named it.
inline Error atStep(const char* step, Error error) {
    if (error.step == nullptr) error.step = step;
    return error;
}

}  // namespace tarn
