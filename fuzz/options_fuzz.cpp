// SPDX-License-Identifier: Apache-2.0
// Command lines as NUL-separated words. Besides not crashing, a command line that is accepted
// must come back unchanged when its options are written out again in "--name=value" form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "common/option_values.h"
#include "nul_words.h"

namespace {

std::vector<std::string> rewritten(const tarn::cli::Options& o) {
    return {"--config=" + o.config, "-id=" + std::to_string(o.id),
            "--email=" + o.email,   "--ip=" + o.ip,
            "--action=" + o.action, "-desc=" + o.desc,
            "--cacert=" + o.cacert, o.insecure ? "--insecure" : "--insecure=false"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Kind = tarn::cli::ParseOutcome::Kind;
    const auto args = splitAtNul(data, size);
    const auto outcome = tarn::cli::parseOptions(args);
    if ((outcome.kind == Kind::Refused) == outcome.message.empty()) std::abort();
    if (outcome.kind == Kind::Run) {
        // Options that pass the checks name exactly one address, and the job carries it.
        const auto job = tarn::cli::checkOptions(outcome.options);
        if (job && job->address.text.empty()) std::abort();
        const auto again = tarn::cli::parseOptions(rewritten(outcome.options));
        if (again.kind != Kind::Run || !(again.options == outcome.options)) std::abort();
    }
    for (const auto& word : args) {
        const auto number = tarn::parseIntValue(word);
        if (number && tarn::parseIntValue(std::to_string(*number)) != number) std::abort();
    }
    return 0;
}
