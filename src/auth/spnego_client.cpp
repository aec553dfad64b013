// SPDX-License-Identifier: Apache-2.0
#include "auth/spnego_client.h"

#include "common/base64.h"
#include "http/origin.h"

namespace tarn::auth {
namespace {

bool wantsToken(const http::Response& response) {
    return response.status == 401 && response.headers.get("WWW-Authenticate") == "Negotiate";
}

}  // namespace

SpnegoClient::SpnegoClient(http::Client& client, std::unique_ptr<TokenSource> tokens,
                           CanonicalNameLookup lookup)
    : client_(client), tokens_(std::move(tokens)), lookup_(std::move(lookup)) {}

Result<http::Response> SpnegoClient::send(http::Request request) {
    // A ticket is for the gateway alone: after a redirect to another origin no token is made,
    // so neither the KDC is asked for that host's service nor a token sent there.
    const std::string originalUrl = request.url;
    int tokensSent = 0;
    for (;;) {
        auto hop = client_.sendHop(request, originalUrl);
        if (!hop) return std::unexpected(hop.error());
        if (hop->redirect) {
            request = std::move(*hop->redirect);
            // The token was made for the request before the redirect; the next hop starts without
            // one and earns its own by a new 401.
            request.headers.remove("Authorization");
            // The count is raised before the test, so nine redirects are followed and the tenth is
            // the error.
            if (++redirects_ >= maxRedirects) return makeError("stopped after 10 redirects");
            tokensSent = 0;
            continue;
        }
        // With a server that keeps refusing, the request goes out bare, then with a first and a
        // second token; the third 401 is returned as a normal response, not as an error.
        if (!wantsToken(hop->response) || tokensSent >= maxTokensPerRequest ||
            !http::sameOrigin(request.url, originalUrl)) {
            return std::move(hop->response);
        }
        if (auto authorized = authorize(request); !authorized) {
            return std::unexpected(authorized.error());
        }
        ++tokensSent;
    }
}

// The request is changed only once both the target and the token exist, so a failure leaves it as
// it was. The Host header names the same host that the token was made for.
Status SpnegoClient::authorize(http::Request& request) {
    auto target = serviceTarget(request.url, lookup_);
    if (!target) return std::unexpected(target.error());
    auto token = tokens_->token(target->host);
    if (!token) return std::unexpected(token.error());
    request.headers.set("Host", target->hostHeader);
    request.headers.set("Authorization", "Negotiate " + encodeBase64(*token));
    return {};
}

}  // namespace tarn::auth
