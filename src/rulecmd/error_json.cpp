// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/error_json.h"

#include "json/json.h"

namespace tarn::rulecmd {

void writeErrorJson(std::ostream& out, const Error& error) {
    json::Arena arena;
    auto inner = json::Value::object();
    inner.set(arena, "message", json::Value::borrowedString(error.message));
    // Every failure of a subcommand names its step; one that does not is a failure of the run
    // as a whole, which only the options can be.
    inner.set(arena, "step",
              json::Value::borrowedString(error.step != nullptr ? error.step : "options"));
    auto line = json::Value::object();
    line.set(arena, "error", inner);
    if (json::writeTo(out, line)) out << '\n';
}

}  // namespace tarn::rulecmd
