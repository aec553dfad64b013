#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tarn {

// An error is its message text; wrapping only ever adds a prefix in front.
struct Error {
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

using Status = std::expected<void, Error>;

inline std::unexpected<Error> makeError(std::string message) {
    return std::unexpected<Error>(Error{std::move(message)});
}

inline Error wrap(std::string_view prefix, const Error& inner) {
    return Error{std::string(prefix) + inner.message};
}

}  // namespace tarn
