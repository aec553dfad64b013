// SPDX-License-Identifier: Apache-2.0
#include "http/client.h"

#include <utility>

#include "common/ascii_case.h"
#include "common/quote.h"
#include "http/redirect.h"

namespace tarn::http {
namespace {

// "GET" reads "Get", "POST" reads "Post": only the first letter in capitals.
std::string methodWord(std::string_view method) {
    if (method.empty()) return "Get";
    std::string word = lowerAscii(method);
    word[0] = upperAscii(word[0]);
    return word;
}

Error failure(std::string_view method, std::string_view url, std::string_view cause) {
    return Error{methodWord(method) + " " + quote(url) + ": " + std::string(cause)};
}

// The headers as they go out: the store's cookies after any Cookie header the caller set.
Headers withCookies(const Request& request, CookieJar& jar) {
    Headers wire = request.headers;
    std::string header = wire.get("Cookie").value_or("");
    for (const Cookie& cookie : jar.cookies(request.url)) {
        if (!header.empty()) header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    if (!header.empty()) wire.set("Cookie", header);
    return wire;
}

// Puts the headers that go out into the request for one hop and its own back afterwards,
// thrown or not: only the headers are made per hop, and the body, which can be a whole rule of
// many megabytes, goes to the transport without a copy.
class HopHeaders {
  public:
    HopHeaders(Request& request, Headers wire)
        : request_(request), own_(std::exchange(request.headers, std::move(wire))) {}
    ~HopHeaders() { request_.headers = std::move(own_); }
    HopHeaders(const HopHeaders&) = delete;
    HopHeaders& operator=(const HopHeaders&) = delete;

  private:
    Request& request_;
    Headers own_;
};

}  // namespace

Client::Client(Transport& transport, CookieJar& jar) : transport_(transport), jar_(jar) {}

Error Client::requestError(const Request& request, std::string_view cause) {
    return failure(request.method, request.url, cause);
}

Result<Response> Client::roundTrip(Request& request) {
    HopHeaders hop(request, withCookies(request, jar_));
    return transport_.roundTrip(request);
}

Result<Hop> Client::exchange(Request& request, std::string_view originalUrl,
                             std::string_view firstMethod) {
    auto response = roundTrip(request);
    if (!response)
        return std::unexpected(failure(firstMethod, request.url, response.error().message));
    jar_.setCookies(request.url, response->headers);
    auto redirect = prepareRedirect(request, *response, originalUrl);
    if (!redirect)
        return std::unexpected(failure(firstMethod, request.url, redirect.error().message));
    if (*redirect) {
        if (auto allowed = checkRedirect(**redirect, originalUrl); !allowed)
            return std::unexpected(failure(firstMethod, (*redirect)->url, allowed.error().message));
    }
    return Hop{std::move(*response), std::move(*redirect)};
}

Result<Hop> Client::sendHop(Request& request, std::string_view originalUrl) {
    return exchange(request, originalUrl, request.method);
}

Result<Response> Client::send(Request request) {
    const std::string firstMethod = request.method;
    const std::string originalUrl = request.url;
    for (int sent = 1;; ++sent) {
        auto hop = exchange(request, originalUrl, firstMethod);
        if (!hop) return std::unexpected(hop.error());
        if (!hop->redirect) return std::move(hop->response);
        if (sent >= maxRedirects) {
            return std::unexpected(
                failure(firstMethod, hop->redirect->url,
                        "stopped after " + std::to_string(maxRedirects) + " redirects"));
        }
        request = std::move(*hop->redirect);
    }
}

}  // namespace tarn::http
