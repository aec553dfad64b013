// SPDX-License-Identifier: Apache-2.0
#include "auth/krb5_config.h"

// The com_err header has no C++ linkage block of its own.
extern "C" {
#include <com_err.h>
}
#include <profile.h>

#include <cerrno>
#include <cstdlib>

#include "common/blank_trim.h"
#include "common/os_error.h"
#include "common/whole_file.h"

namespace tarn::auth {
namespace {

// Kerberos 4 settings in [realms] are refused outright rather than silently ignored.
bool hasV4Setting(std::string_view text) {
    bool inRealms = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = trimLineBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            const size_t close = line.find(']');
            inRealms = close != std::string_view::npos && line.substr(1, close - 1) == "realms";
        } else if (inRealms && !line.starts_with('#') && !line.starts_with(';') &&
                   line.find("v4_") != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::unexpected<Error> notOpened(const std::string& path, const std::string& reason) {
    return makeError("configuration file could not be opened: " + path + " " + reason);
}

}  // namespace

std::string krb5ConfigPath() {
    const char* value = std::getenv("KRB5_CONFIG");
    if (value == nullptr || *value == '\0') return "/etc/krb5.conf";
    return value;
}

void Krb5Config::Release::operator()(struct _profile_t* profile) const { profile_release(profile); }

Result<Krb5Config> loadKrb5Config(const std::string& path) {
    // Read first: the profile reader takes a directory for an empty file, and its errors do not
    // say which path failed.
    auto text = readWholeFile(path);
    if (!text) return notOpened(path, text.error().reason);
    if (hasV4Setting(text->view())) return makeError("v4 configurations are not supported");

    const char* files[] = {path.c_str(), nullptr};
    profile_t profile = nullptr;
    const long code = profile_init(files, &profile);
    if (code == ENOENT || code == EACCES) return notOpened(path, osErrorReason(code));
    if (code != 0) return makeError(error_message(code));
    Krb5Config loaded;
    loaded.profile_ = std::shared_ptr<struct _profile_t>(profile, Krb5Config::Release{});
    return loaded;
}

Result<std::string> Krb5Config::hostRealm(std::string_view host,
                                          const std::string& fallback) const {
    std::string name(host);
    for (;;) {
        // A missing section or entry is no error: the value is then null.
        char* realm = nullptr;
        const long code = profile_get_string(profile_.get(), "domain_realm", name.c_str(), nullptr,
                                             nullptr, &realm);
        if (code != 0) return makeError("[domain_realm] " + name + ": " + error_message(code));
        if (realm != nullptr) {
            std::string found = realm;
            profile_release_string(realm);
            return found;
        }
        const size_t dot = host.find('.');
        if (dot == std::string_view::npos) return fallback;
        name = std::string(host.substr(dot));
        host.remove_prefix(dot + 1);
    }
}

}  // namespace tarn::auth
