#pragma once

#include <string_view>

namespace tarn::cli {

// Ends the run: the message and a line feed on standard error, exit status 1.
[[noreturn]] void fail(std::string_view message);

}  // namespace tarn::cli
