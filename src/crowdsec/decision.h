// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace tarn::crowdsec {

// The largest answer of the Local API that is read: a startup stream of 10,000 decisions is
// about 2 MB, so this holds some 300,000.
inline constexpr size_t kMaxAnswerBytes = 64u << 20;

// One decision as the Local API gives it; the members besides these (duration, origin,
// scenario) are not needed to keep a group in step.
struct Decision {
    int64_t id = 0;
    std::string scope;  // as spelled by whoever made it: "Ip", "Range", "email", ...
    std::string type;   // "ban", "captcha", ...
    std::string value;

    friend bool operator==(const Decision&, const Decision&) = default;
};

// The answer to GET /v1/decisions/stream: the decisions made and those ended since the last
// poll (with startup=true: every active one under "new").
struct StreamAnswer {
    std::vector<Decision> added;    // "new"
    std::vector<Decision> deleted;  // "deleted"
};

// Reads a stream answer: an object whose "new" and "deleted" are null, missing or arrays of
// decisions. Every decision is an object with an integer "id" of at least 0 and strings "scope",
// "type" and "value"; anything else is refused, naming the member.
Result<StreamAnswer> readStreamAnswer(std::string body);

// Reads the answer to GET /v1/decisions: null or an array of decisions, checked the same way.
Result<std::vector<Decision>> readDecisionList(std::string body);

}  // namespace tarn::crowdsec
