// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_account.h"

#include <utility>

#include "common/base64.h"

namespace tarn::auth {

NtlmAccount ntlmAccount(std::string_view userName, std::string_view password) {
    const size_t colon = userName.find(':');
    if (colon == std::string_view::npos) return {splitUserName(userName), SecretBytes(password)};
    SecretBytes joined;
    joined.reserve(userName.size() - colon + password.size());
    joined.append(userName.substr(colon + 1));
    joined.push_back(':');
    joined.append(password);
    return {splitUserName(userName.substr(0, colon)), std::move(joined)};
}

SecretBytes basicCredentials(const NtlmAccount& account) {
    const NtlmUser& name = account.name;
    SecretBytes pair;
    pair.reserve((name.negotiateDomain ? name.negotiateDomain->size() + 1 : 0) + name.user.size() +
                 1 + account.password.size());
    // Only the first backslash splits, so the typed name is the domain, one backslash and the
    // user again.
    if (name.negotiateDomain) {
        pair.append(*name.negotiateDomain);
        pair.push_back('\\');
    }
    pair.append(name.user);
    pair.push_back(':');
    pair.append(account.password.view());
    SecretBytes basic("Basic ");
    basic.append(encodeSecretBase64(pair.view()).view());
    return basic;
}

}  // namespace tarn::auth
