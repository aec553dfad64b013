#include "cli/options.h"

namespace tarn::cli {

std::optional<std::string> checkOptions(const Options& options) {
    if (options.config.empty()) return "--config обязателен";
    if (options.id == 0) return "--id обязателен";
    if (options.action != "add" && options.action != "delete") {
        return "--action должен быть add или delete";
    }
    if (options.email.empty() == options.ip.empty()) {
        return "нужно указать ровно один из --email / --ip";
    }
    if (!options.cacert.empty() && options.insecure)
        return "--cacert и --insecure взаимоисключающие";
    return std::nullopt;
}

}  // namespace tarn::cli
