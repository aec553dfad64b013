// SPDX-License-Identifier: Apache-2.0
// Reads arbitrary bytes as Local API answers: a stream answer and a list of decisions. Besides not
// crashing: a refused answer says why; an accepted stream, taken by the decision book at startup,
// gives a feed that the feed reader reads back as it is, each value once.
#include <cstdint>
#include <string>
#include <string_view>

#include "crowdsec/decision.h"
#include "rulecmd/decision_book.h"
#include "rulecmd/feed.h"

namespace {

[[noreturn]] void fault() { __builtin_trap(); }

void require(bool condition) {
    if (!condition) fault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto list = tarn::crowdsec::readDecisionList(text);
    require(list || !list.error().message.empty());
    const auto answer = tarn::crowdsec::readStreamAnswer(text);
    if (!answer) {
        require(!answer.error().message.empty());
        return 0;
    }
    tarn::rulecmd::DecisionBook book;
    const auto change = book.startWith(*answer);
    require(change.has_value());
    require(change->added == book.values());
    std::string lines;
    for (const auto& address : book.feed()) lines += address.text + "\n";
    const auto reread = tarn::rulecmd::readFeed(lines);
    require(reread && reread->repeats == 0 && reread->addresses == book.feed());
    return 0;
}
