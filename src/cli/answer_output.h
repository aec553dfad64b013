// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "common/result.h"
#include "json/json.h"

namespace tarn::cli {

// Writes the gateway's answer to the save as one line on `out`. The rule is already saved then,
// so a failed write is an error of its own: it must not look like success to a calling script,
// nor like a failed save.
Status printAnswer(std::ostream& out, const json::Value& answer);

}  // namespace tarn::cli
