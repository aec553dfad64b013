// SPDX-License-Identifier: Apache-2.0
#include "rule/legacy_entries.h"

namespace tarn::rule {

const char* const kLegacyDescriptionWarning =
    "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется";

namespace {

constexpr std::string_view kType = "type";
constexpr std::string_view kValue = "value";

}  // namespace

// The warning is only a notice: a stream that cannot take it must neither stop the edit nor
// keep a failure state that would swallow the answer printed after it. A stream may be set to
// throw on failure, and its buffer may throw on its own.
void printLegacyDescriptionWarning(std::ostream& out) {
    const auto state = out.rdstate();
    try {
        out << kLegacyDescriptionWarning << '\n' << std::flush;
    } catch (...) {
    }
    try {
        out.clear(state);
    } catch (...) {
    }
}

json::Value newSenderEntry(json::Arena& arena, const std::string& type,
                           const std::string& address) {
    auto entry = json::Value::object();
    entry.set(arena, kType, json::Value::string(arena, type));
    entry.set(arena, kValue, json::Value::string(arena, address));
    return entry;
}

}  // namespace tarn::rule
