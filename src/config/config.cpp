// SPDX-License-Identifier: Apache-2.0
#include "config/config.h"

#include <optional>

#include "config/ini.h"

namespace tarn::config {
namespace {

// Turns parsed INI sections into typed settings. loadConfig takes the host and auth type from
// [tarn], maps the type to an enum, and uses the same text as the name of the section that loginOf
// reads. An absent key reads as an empty value; only host and auth_type are tested for that here,
// so other empty values reach the settings as they are.
const SecretBytes& secretOf(const iniSection& section, const std::string& key) {
    // Static, so that the reference returned for an absent key outlives the call.
    static const SecretBytes missing;
    const auto found = section.find(key);
    return found == section.end() ? missing : found->second;
}

// For values that are not secret: the returned std::string is not wiped, which is why passwords
// and the API key are taken through secretOf.
std::string valueOf(const iniSection& section, const std::string& key) {
    return std::string(secretOf(section, key).view());
}

enum class AuthType { Local, Ntlm, Kerberos };

std::optional<AuthType> authTypeOf(const std::string& text) {
    if (text == "local") return AuthType::Local;
    if (text == "ntlm") return AuthType::Ntlm;
    if (text == "kerberos") return AuthType::Kerberos;
    return std::nullopt;
}

LoginSettings loginOf(AuthType type, const iniSection& section) {
    switch (type) {
        case AuthType::Local:
            return LocalAccount{valueOf(section, "username"), secretOf(section, "password")};
        case AuthType::Ntlm:
            return NtlmAccount{valueOf(section, "username"), secretOf(section, "password")};
        case AuthType::Kerberos:
            // Leaves the switch for the final return, so that no path ends without a value.
            break;
    }
    return KeytabLogin{valueOf(section, "keytab"), valueOf(section, "principal")};
}

}  // namespace

Result<Settings> loadConfig(const std::string& path) {
    auto ini = loadINI(path);
    if (!ini) return std::unexpected(ini.error());

    const auto tarn = ini->find("tarn");
    if (tarn == ini->end()) return makeError("в конфиге отсутствует секция [tarn]");
    std::string host = valueOf(tarn->second, "host");
    const std::string authType = valueOf(tarn->second, "auth_type");
    if (host.empty() || authType.empty())
        return makeError("в секции [tarn] должны быть заданы host и auth_type");
    // Tested before the section lookup, so an unknown type is reported as such even when a section
    // of that name exists.
    const auto type = authTypeOf(authType);
    if (!type) return makeError("неизвестный auth_type: " + authType);
    const auto section = ini->find(authType);
    if (section == ini->end()) return makeError("в конфиге отсутствует секция [" + authType + "]");
    Settings settings{std::move(host), loginOf(*type, section->second), {}};
    // This section and [crowdsec] are optional: their absence is no error.
    if (const auto rules = ini->find("tarn-rule"); rules != ini->end()) {
        settings.lockDir = valueOf(rules->second, "lock_dir");
        settings.backupDir = valueOf(rules->second, "backup_dir");
    }
    if (const auto crowdsec = ini->find("crowdsec"); crowdsec != ini->end())
        settings.crowdsec = CrowdsecSettings{
            valueOf(crowdsec->second, "url"), secretOf(crowdsec->second, "api_key"),
            valueOf(crowdsec->second, "scopes"), valueOf(crowdsec->second, "ca_cert")};
    return settings;
}

}  // namespace tarn::config
