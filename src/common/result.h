#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tarn {

// An error is its message text; wrapping only ever adds a prefix in front.
struct Error {
    std::string message;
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
    return Error{std::string(prefix) + inner.message};
}

}  // namespace tarn
