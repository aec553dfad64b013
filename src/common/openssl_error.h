// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include "common/result.h"

namespace tarn {

// The error of a failed OpenSSL call: "CALL: reason", the reason being the oldest entry of this
// thread's OpenSSL error queue. The queue is emptied, since libcurl reads TLS failures from it
// and would otherwise take an old entry for the cause of a later one.
Error opensslError(std::string_view call);

}  // namespace tarn
