// SPDX-License-Identifier: Apache-2.0
#include "crowdsec/local_api_client.h"

#include "common/body_excerpt.h"
#include "http/curl_transport.h"
#include "http/tls_config.h"

namespace tarn::crowdsec {
namespace {

// Fetches decisions over HTTP: each public call builds a URL under the base address, sends it
// through get and passes the body to the matching reader of decision.h. get adds the key and turns
// a transport failure or a status other than 200 into an error that names the URL. The stream's
// scopes are joined once, in the constructor, while decisionsOn escapes its arguments on each
// call.
bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Puts a comma before a scope once the text holds something: "ip" and "range" give "ip,range".
// Nothing is escaped here, which relies on the bytes that checkLocalApiSettings lets through.
std::string joined(const std::vector<std::string>& scopes) {
    std::string text;
    for (const auto& scope : scopes) text += (text.empty() ? "" : ",") + scope;
    return text;
}

Error failed(const std::string& url, const std::string& cause) {
    return Error{"Local API: GET \"" + url + "\": " + cause};
}

}  // namespace

std::string queryEscaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        if (isUnreserved(c)) {
            out += c;
            continue;
        }
        // Where char is signed, a byte from 0x80 up would be negative and index outside kHex. As
        // unsigned, 0xD0 gives the digits 13 and 0, so "%D0".
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

// scopes_ reads target_, not the parameter, which has been moved from by then. This needs target_
// to stay declared before scopes_ in the class, since members are initialized in that order.
LocalApiClient::LocalApiClient(LocalApiTarget target, std::unique_ptr<http::Transport> transport)
    : target_(std::move(target)),
      scopes_(joined(target_.scopes)),
      transport_(std::move(transport)) {}

Result<std::string> LocalApiClient::get(const std::string& url) {
    http::Request request;
    request.method = "GET";
    request.url = url;
    request.headers.add("X-Api-Key", target_.apiKey.view());
    request.headers.add("Accept", "application/json");
    request.headers.add("User-Agent", "tarn-rule-crowdsec");
    auto response = transport_->roundTrip(request);
    if (!response) return std::unexpected(failed(url, response.error().message));
    if (response->status != 200) {
        std::string cause = "статус " + std::to_string(response->status);
        if (response->status >= 300 && response->status < 400)
            cause += " (переадресации Local API не выполняются)";
        if (!response->body.empty()) cause += ": " + bodyExcerpt(response->body);
        return std::unexpected(failed(url, cause));
    }
    // The body is a member of the response, so without the move it would be copied, and it may be
    // many megabytes.
    return std::move(response->body);
}

Result<StreamAnswer> LocalApiClient::stream(bool startup) {
    // The base address ends in "/", so the path is added without one. With startup the query reads
    // "startup=true&scopes=ip,range,email" for the default scopes.
    const std::string url = target_.baseUrl + "v1/decisions/stream?" +
                            (startup ? "startup=true&" : "") + "scopes=" + scopes_;
    auto body = get(url);
    if (!body) return std::unexpected(body.error());
    auto answer = readStreamAnswer(std::move(*body));
    // Only the reader's errors get the prefix here; those from get already carry it.
    if (!answer) return std::unexpected(wrap("Local API: ", answer.error()));
    return answer;
}

Result<std::vector<Decision>> LocalApiClient::decisionsOn(std::string_view scope,
                                                          std::string_view value) {
    const std::string url = target_.baseUrl + "v1/decisions?scope=" + queryEscaped(scope) +
                            "&value=" + queryEscaped(value);
    auto body = get(url);
    if (!body) return std::unexpected(body.error());
    auto decisions = readDecisionList(std::move(*body));
    if (!decisions) return std::unexpected(wrap("Local API: ", decisions.error()));
    return decisions;
}

Result<std::unique_ptr<LocalApi>> makeLocalApiClient(const LocalApiTarget& target) {
    // Comes first, so a failure over the roots is reported as one of ca_cert before a client
    // exists.
    auto tls = http::buildTLSConfig(target.caCert, false);
    if (!tls) return std::unexpected(wrap("Local API: ca_cert: ", tls.error()));
    http::TransportLimits limits;
    limits.maxBodyBytes = kMaxAnswerBytes;
    limits.connectTimeout = std::chrono::seconds(10);
    limits.stallTimeout = std::chrono::seconds(60);
    std::unique_ptr<LocalApi> client = std::make_unique<LocalApiClient>(
        target, http::CurlTransport::allowingLoopbackHttp(std::move(*tls), limits));
    return client;
}

}  // namespace tarn::crowdsec
