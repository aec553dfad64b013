// SPDX-License-Identifier: Apache-2.0
#include "crowdsec/local_api_target.h"

#include "common/ip_literal.h"
#include "http/request_check.h"
#include "http/url.h"

namespace tarn::crowdsec {
namespace {

// Turns the optional section into a LocalApiTarget or the first error found, looking at the
// section, the key, the url and the scopes in that order. An empty url or scopes is replaced by
// its default before checkUrl or readScopes runs, so the defaults pass the same checks as written
// values. The caCert text is handed on without being checked.
bool isScopeByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

Result<std::vector<std::string>> readScopes(std::string_view text) {
    std::vector<std::string> scopes;
    size_t start = 0;
    // With no comma left, end is the text's size and start becomes size + 1, which ends the loop.
    // For "ip, range" (9 bytes) start goes 0, 3, 10. A start equal to the size, as after "ip,",
    // gives one last empty piece.
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        std::string_view scope = text.substr(start, end - start);
        while (!scope.empty() && scope.front() == ' ') scope.remove_prefix(1);
        while (!scope.empty() && scope.back() == ' ') scope.remove_suffix(1);
        start = end + 1;
        // Empty pieces, as in "ip,,range", are skipped and do not count towards the limit; a text
        // of nothing else fails after the loop.
        if (scope.empty()) continue;
        bool plain = scope.size() <= kMaxScopeBytes;
        for (char c : scope) plain = plain && isScopeByte(c);
        if (!plain)
            return makeError("scopes в секции [crowdsec]: недопустимая область \"" +
                             std::string(scope.substr(0, kMaxScopeBytes)) +
                             "\": только латинские буквы, цифры, '_', '-', '.' и ':', до " +
                             std::to_string(kMaxScopeBytes) + " байт");
        // Tested before the scope is added: 32 are accepted and the 33rd is refused. Repeated
        // scopes are kept and counted.
        if (scopes.size() == kMaxScopes)
            return makeError("scopes в секции [crowdsec]: больше " + std::to_string(kMaxScopes) +
                             " областей");
        scopes.emplace_back(scope);
    }
    if (scopes.empty()) return makeError("scopes в секции [crowdsec] не называет ни одной области");
    return scopes;
}

Result<std::string> checkUrl(std::string_view text) {
    auto url = http::parseURL(text);
    if (!url) return std::unexpected(wrap("url в секции [crowdsec]: ", url.error()));
    // The text is searched as well, because a bare "?" at its end leaves the query empty. The
    // client appends its paths to this address, and after a "?" they would land in the query.
    if (!url->query.empty() || text.find('?') != std::string_view::npos)
        return makeError("url в секции [crowdsec] не должен содержать запрос (?...)");
    if (url->scheme != "https" && !isLoopbackLiteral(url->host))
        return makeError(
            "url в секции [crowdsec]: http допустим только к адресу loopback "
            "(127.0.0.0/8, ::1), для " +
            url->host + " нужен https");
    std::string base = url->text();
    // The client joins "v1/..." directly to the base, so a path "/lapi" has to become "/lapi/".
    if (!base.ends_with('/')) base += '/';
    return base;
}

}  // namespace

Result<LocalApiTarget> checkLocalApiSettings(
    const std::optional<config::CrowdsecSettings>& section) {
    if (!section) return makeError("в конфиге отсутствует секция [crowdsec]");
    if (section->apiKey.empty()) return makeError("в секции [crowdsec] должен быть задан api_key");
    if (!http::isFieldValue(section->apiKey.view()))
        return makeError("api_key в секции [crowdsec] содержит управляющие символы");
    auto base = checkUrl(section->url.empty() ? kDefaultUrl : std::string_view(section->url));
    if (!base) return std::unexpected(base.error());
    auto scopes =
        readScopes(section->scopes.empty() ? kDefaultScopes : std::string_view(section->scopes));
    if (!scopes) return std::unexpected(scopes.error());
    return LocalApiTarget{std::move(*base), section->apiKey, std::move(*scopes), section->caCert};
}

}  // namespace tarn::crowdsec
