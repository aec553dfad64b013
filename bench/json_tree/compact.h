// SPDX-License-Identifier: Apache-2.0
#pragma once

// Candidate: the tool's own tree (16-byte values in arena blocks, strings without escapes
// borrowed from the answer's text), read and written by the tool's reader and writer.

#include "candidate.h"
#include "common/huge_pages.h"
#include "json/json.h"
#include "keep.h"

namespace bench {

inline std::expected<std::string_view, std::string> runCompact(std::string text, Layout layout,
                                                               Phases& phases) {
    CpuClock clock;
    const size_t size = text.size();
    auto answer = tarn::json::readObject(std::move(text));
    if (!answer) return std::unexpected(answer.error().message);
    phases.readMs = clock.lap();

    auto& arena = answer->arena();
    auto* rule = answer->root().find("data")->find("rule");
    auto* senders = rule->find("belongingCriteria")->find("sender");
    if (layout == Layout::V3) {
        senders->elements()[0].find("m")->append(arena,
                                                 tarn::json::Value::string(arena, kNewSender));
    } else {
        auto entry = tarn::json::Value::object();
        entry.set(arena, "type", tarn::json::Value::string(arena, kLegacyEmailType));
        entry.set(arena, "value", tarn::json::Value::string(arena, kNewSender));
        senders->append(arena, entry);
    }
    phases.editMs = clock.lap();

    // As the tool writes its save: into a buffer of its own, since the tree borrows from the
    // answer's text.
    std::string out;
    out.reserve(size + size / 4);
    tarn::adviseHugePages(out.data(), out.capacity());
    tarn::json::writeTo(out, *rule);
    phases.writeMs = clock.lap();
    keepUntilExit(std::move(*answer));
    return keepUntilExit(std::move(out));
}

}  // namespace bench
