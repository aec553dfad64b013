// SPDX-License-Identifier: Apache-2.0
#include "auth/ntlm_transport.h"

#include <chrono>
#include <optional>
#include <utility>

#include "auth/ntlm_crypto.h"
#include "auth/ntlm_messages.h"
#include "common/base64.h"
#include "http/origin.h"

namespace tarn::auth {
namespace {

struct Offer {
    bool ntlm = false;
    bool negotiate = false;
};

Offer offered(const http::Headers& headers) {
    Offer offer;
    for (const auto& value : headers.values("WWW-Authenticate")) {
        offer.ntlm = offer.ntlm || value.starts_with("NTLM");
        offer.negotiate = offer.negotiate || value.starts_with("Negotiate");
    }
    return offer;
}

// The scheme word the server asked with; NTLM wins when both are offered.
std::string_view schemeFor(const http::Headers& headers) {
    return offered(headers).ntlm ? "NTLM " : "Negotiate ";
}

// The data of the first NTLM or Negotiate value: the second blank-separated piece. None when
// no such value is there or it carries no data, which makes the answer the final one.
std::optional<std::string> challengeToken(const http::Headers& headers) {
    for (const auto& value : headers.values("WWW-Authenticate")) {
        if (!value.starts_with("NTLM") && !value.starts_with("Negotiate")) continue;
        size_t blank = value.find(' ');
        if (blank == std::string::npos) return std::nullopt;
        std::string token = value.substr(blank + 1, value.find(' ', blank + 1) - blank - 1);
        if (token.empty()) return std::nullopt;
        return token;
    }
    return std::nullopt;
}

// 100 ns intervals since 1601-01-01, the time stamp form of NTLMv2.
uint64_t fileTimeNow() {
    constexpr uint64_t unixEpochAsFileTime = 116444736000000000ull;
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return unixEpochAsFileTime +
           static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

}  // namespace

NtlmTransport::NtlmTransport(http::Transport& inner, NtlmAccount account, std::string gatewayOrigin)
    : inner_(inner), account_(std::move(account)), gatewayOrigin_(std::move(gatewayOrigin)) {}

Result<http::Response> NtlmTransport::roundTrip(const http::Request& request) {
    if (!http::sameOrigin(request.url, gatewayOrigin_)) return inner_.roundTrip(request);

    // The one copy of the body for the whole exchange; every send below reuses it.
    http::Request outgoing = request;
    outgoing.headers.remove("Authorization");
    auto answer = inner_.roundTrip(outgoing);
    if (!answer || answer->status != 401) return answer;
    Offer offer = offered(answer->headers);
    if (!offer.ntlm && !offer.negotiate) {
        outgoing.headers.set("Authorization", basicCredentials(account_).view());
        answer = inner_.roundTrip(outgoing);
        if (!answer || answer->status != 401) return answer;
        offer = offered(answer->headers);
        if (!offer.ntlm && !offer.negotiate) return answer;
    }
    return handshake(outgoing, schemeFor(answer->headers));
}

Result<http::Response> NtlmTransport::handshake(http::Request& request, std::string_view scheme) {
    auto negotiate = negotiateMessage(account_.name);
    if (!negotiate) return std::unexpected(negotiate.error());
    request.headers.set("Authorization", std::string(scheme) + encodeBase64(*negotiate));
    auto answer = inner_.roundTrip(request);
    if (!answer) return answer;

    auto token = challengeToken(answer->headers);
    if (!token) return answer;
    auto challenge = decodeBase64(*token);
    if (!challenge) return std::unexpected(challenge.error());
    auto clientChallenge = randomBytes(8);
    if (!clientChallenge) return std::unexpected(clientChallenge.error());
    auto authenticate = answerChallenge(*challenge, account_, *clientChallenge, fileTimeNow());
    if (!authenticate) return std::unexpected(authenticate.error());
    request.headers.set("Authorization",
                        std::string(schemeFor(answer->headers)) + encodeBase64(*authenticate));
    return inner_.roundTrip(request);
}

}  // namespace tarn::auth
