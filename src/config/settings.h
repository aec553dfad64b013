// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "common/secret_bytes.h"

namespace tarn::config {

// The typed settings that the configuration file yields. A key missing from the login's section
// reads as empty: the login that uses the value decides what follows from that.

// Section [local]: the gateway's own account.
struct LocalAccount {
    std::string username;
    SecretBytes password;
};

// Section [ntlm]: a domain account, the user written as DOMAIN\user, user@domain or plain.
struct NtlmAccount {
    std::string username;
    SecretBytes password;
};

// Section [kerberos]: the keytab's path and the client principal (name@REALM). They are checked
// by the Kerberos login, keytab first, once the gateway session has been opened.
struct KeytabLogin {
    std::string keytab;
    std::string principal;
};

using LoginSettings = std::variant<LocalAccount, NtlmAccount, KeytabLogin>;

// Section [crowdsec], for tarn-rule crowdsec: the CrowdSec Local API that decides the blocks.
// The keys as written; the command checks them.
struct CrowdsecSettings {
    std::string url;     // the Local API's base address; empty when not set
    SecretBytes apiKey;  // the component's key (cscli bouncers add)
    std::string scopes;  // the decision scopes asked for, comma-separated; empty when not set
    std::string caCert;  // the PEM roots for an https Local API; empty: the system's
};

struct Settings {
    std::string host;  // as configured: a name or address, optionally with ":" and a port
    LoginSettings login;
    // Section [tarn-rule], key lock_dir: the folder of the rules' lock files that a group of
    // administrators shares; empty when not set.
    std::string lockDir;
    // Section [tarn-rule], key backup_dir: the folder that tarn-rule writes the rule to before each
    // save; empty when not set (an initializer of its own, so that a settings literal may leave
    // it out).
    std::string backupDir{};
    // Section [crowdsec]; absent when the file has none.
    std::optional<CrowdsecSettings> crowdsec{};
};

}  // namespace tarn::config
