// SPDX-License-Identifier: Apache-2.0
#include "http/redirect.h"

#include <array>
#include <utility>

#include "common/quote.h"
#include "http/origin.h"
#include "http/url.h"

namespace tarn::http {
namespace {

// What identifies the tool to its gateway: none of it goes to another origin.
constexpr std::array<std::string_view, 7> credentialHeaders = {
    "Authorization",       "WWW-Authenticate",   "Cookie",         "Cookie2",
    "Proxy-Authorization", "Proxy-Authenticate", "Tarn-Xsrf-Token"};

// These describe a body, so prepareRedirect removes them when none goes along; a GET made from a
// POST must not announce a length or type it no longer has.
constexpr std::array<std::string_view, 6> bodyHeaders = {"Content-Length",   "Content-Type",
                                                         "Content-Encoding", "Content-Language",
                                                         "Content-Location", "Transfer-Encoding"};

// Compares ports as written: "h" and "h:443" give different texts, so moving between them drops
// the Host header. An address that does not parse gives an empty text.
std::string hostPortOf(std::string_view url) {
    auto parsed = parseURL(url);
    return parsed ? parsed->hostPort() : std::string();
}

}  // namespace

Result<std::optional<Request>> prepareRedirect(Request& sent, const Response& response,
                                               std::string_view originalUrl) {
    const int status = response.status;
    const bool keepsMethod = status == 307 || status == 308;
    if (!keepsMethod && status != 301 && status != 302 && status != 303) return std::nullopt;
    auto location = response.headers.get("Location");
    if (!location || location->empty()) return std::nullopt;
    auto target = resolveReference(sent.url, *location);
    if (!target) {
        return makeError("failed to parse Location header " + quote(*location) + ": " +
                         target.error().message);
    }

    Request next;
    next.url = std::move(*target);
    // A POST answered with 302 becomes a GET; answered with 307 it stays a POST, even where the
    // body is left behind below.
    next.method = keepsMethod || sent.method == "HEAD" ? sent.method : "GET";
    next.headers = sent.headers;
    next.carriesCredentials = sent.carriesCredentials;
    next.headers.remove("Cookie");
    if (hostPortOf(next.url) != hostPortOf(sent.url)) next.headers.remove("Host");
    // Measured against the first address, not the last hop: after going from A to B, a redirect
    // within B still counts as having left.
    const bool staysOnOrigin = sameOrigin(next.url, originalUrl);
    if (!staysOnOrigin) {
        for (auto name : credentialHeaders) next.headers.remove(name);
    }
    if (keepsMethod && staysOnOrigin) {
        // The exchange leaves `sent.body` without a value; a plain move would leave an optional
        // that still claims to hold one.
        next.body = std::exchange(sent.body, std::nullopt);
        next.bodyStream = std::move(sent.bodyStream);
    } else {
        for (auto name : bodyHeaders) next.headers.remove(name);
    }
    return next;
}

// Expects the result of prepareRedirect, which copies `carriesCredentials` even when it strips the
// credential headers, so the flag still stops a request whose headers are already gone.
Status checkRedirect(const Request& next, std::string_view originalUrl) {
    if (!isHttps(next.url)) return makeError("redirect to a non-https URL refused");
    if (next.carriesCredentials && !sameOrigin(next.url, originalUrl)) {
        return makeError("redirect to another origin refused: the request carries credentials");
    }
    return {};
}

}  // namespace tarn::http
