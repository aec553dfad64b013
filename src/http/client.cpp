#include "http/client.h"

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

// The Cookie header of a request as it goes out: the store's cookies after any Cookie header
// the caller set; nothing when there are none.
std::optional<std::string> cookieHeader(const Request& request, CookieJar& jar) {
    std::string header = request.headers.get("Cookie").value_or("");
    for (const Cookie& cookie : jar.cookies(request.url)) {
        if (!header.empty()) header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    if (header.empty()) return std::nullopt;
    return header;
}

// Sets the request's Cookie header for one exchange and puts the caller's back afterwards, so
// that the request, whose body may be a whole rule, is not copied for each hop.
class HopCookies {
  public:
    HopCookies(Request& request, CookieJar& jar)
        : request_(request), own_(request.headers.get("Cookie")) {
        if (auto header = cookieHeader(request, jar)) request.headers.set("Cookie", *header);
    }
    HopCookies(const HopCookies&) = delete;
    HopCookies& operator=(const HopCookies&) = delete;
    ~HopCookies() {
        if (own_)
            request_.headers.set("Cookie", *own_);
        else
            request_.headers.remove("Cookie");
    }

  private:
    Request& request_;
    std::optional<std::string> own_;
};

}  // namespace

Client::Client(Transport& transport, CookieJar& jar) : transport_(transport), jar_(jar) {}

Error Client::requestError(const Request& request, std::string_view cause) {
    return failure(request.method, request.url, cause);
}

Result<Hop> Client::exchange(Request& request, std::string_view originalUrl,
                             std::string_view firstMethod) {
    auto response = [&] {
        const HopCookies cookies(request, jar_);
        return transport_.roundTrip(request);
    }();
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

Result<Hop> Client::sendHop(Request request, std::string_view originalUrl) {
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
