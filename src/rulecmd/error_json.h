// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "common/result.h"

namespace tarn::rulecmd {

// A failure as a program reads it, one line: {"error":{"message":M,"step":S}}, the message as
// standard error shows it to a person and the step in one stable word ("options", "feed",
// "config", "tls", "client", "lock", "login", "get-rule", "edit", "edit-rule", "verify",
// "output").
void writeErrorJson(std::ostream& out, const Error& error);

}  // namespace tarn::rulecmd
