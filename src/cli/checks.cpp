/*
 * Turns the parsed options into a typed job, or returns the message of the first check that fails.
 * An empty text or a zero id counts as not given, so "--id 0" is refused like a missing one.
 */
#include "cli/options.h"

namespace tarn::cli {

Result<Job> checkOptions(const Options& options) {
    if (options.config.empty()) return makeError("--config обязателен");
    if (options.id == 0) return makeError("--id обязателен");
    if (options.action != "add" && options.action != "delete")
        return makeError("--action должен быть add или delete");
    // The two sides are equal when both are empty or both are filled, so one comparison refuses
    // both cases.
    if (options.email.empty() == options.ip.empty())
        return makeError("нужно указать ровно один из --email / --ip");
    if (!options.cacert.empty() && options.insecure)
        return makeError("--cacert и --insecure взаимоисключающие");

    const bool byEmail = !options.email.empty();
    // The values follow the order of Job's members; several are strings, so a swapped pair would
    // still compile.
    return Job{options.config,
               options.id,
               options.action == "add" ? rule::EditAction::Add : rule::EditAction::Delete,
               {byEmail ? rule::AddressKind::Email : rule::AddressKind::Ip,
                byEmail ? options.email : options.ip},
               options.desc,
               options.cacert,
               options.insecure};
}

}  // namespace tarn::cli
