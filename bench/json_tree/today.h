#pragma once

// Candidate: the tree the tool has today, nlohmann::json with std::map objects, read and
// written by the tool's own reader and writer.

#include "candidate.h"
#include "json/json.h"
#include "keep.h"

namespace bench {

inline std::expected<std::string_view, std::string> runToday(std::string text, Layout layout,
                                                             Phases& phases) {
    CpuClock clock;
    auto answer = tarn::json::readObject(text);
    if (!answer) return std::unexpected(answer.error().message);
    phases.readMs = clock.lap();

    auto& rule = (*answer)["data"]["rule"];
    auto& senders = rule["belongingCriteria"]["sender"];
    if (layout == Layout::V3)
        senders[0]["m"].push_back(kNewSender);
    else
        senders.push_back({{"type", kLegacyEmailType}, {"value", kNewSender}});
    phases.editMs = clock.lap();

    // As the tool writes its save into the answer's buffer.
    std::string out = std::move(text);
    out.clear();
    tarn::json::writeTo(out, rule);
    phases.writeMs = clock.lap();
    tarn::json::keepUntilExit(std::move(*answer));
    return keepUntilExit(std::move(out));
}

}  // namespace bench
