#include "config/config.h"

#include <string_view>

namespace tarn::config {
namespace {

std::string valueOf(const iniSection& section, const std::string& key) {
    const auto found = section.find(key);
    return found == section.end() ? std::string() : std::string(found->second.view());
}

bool isKnownAuthType(std::string_view type) {
    return type == "local" || type == "ntlm" || type == "kerberos";
}

}  // namespace

Result<Config> loadConfig(const std::string& path) {
    auto ini = loadINI(path);
    if (!ini) return std::unexpected(ini.error());

    const auto tarn = ini->find("tarn");
    if (tarn == ini->end()) return makeError("в конфиге отсутствует секция [tarn]");
    Config config{valueOf(tarn->second, "host"), valueOf(tarn->second, "auth_type"), {}};
    if (config.host.empty() || config.authType.empty()) {
        return makeError("в секции [tarn] должны быть заданы host и auth_type");
    }
    if (!isKnownAuthType(config.authType)) {
        return makeError("неизвестный auth_type: " + config.authType);
    }
    const auto auth = ini->find(config.authType);
    if (auth == ini->end()) {
        return makeError("в конфиге отсутствует секция [" + config.authType + "]");
    }
    config.authParams = std::move(auth->second);
    return config;
}

}  // namespace tarn::config
