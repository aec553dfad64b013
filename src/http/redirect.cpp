#include "http/redirect.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/quote.h"
#include "http/url.h"

namespace tarn::http {
namespace {

constexpr std::array<std::string_view, 6> credentialHeaders = {
    "Authorization", "WWW-Authenticate",    "Cookie",
    "Cookie2",       "Proxy-Authorization", "Proxy-Authenticate"};

constexpr std::array<std::string_view, 6> bodyHeaders = {"Content-Length",   "Content-Type",
                                                         "Content-Encoding", "Content-Language",
                                                         "Content-Location", "Transfer-Encoding"};

std::string lowerHost(std::string_view url) {
    auto parsed = parseURL(url);
    std::string host = parsed ? parsed->host : std::string();
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host;
}

bool isAddress(std::string_view host) {
    return !host.empty() && (host.find(':') != std::string_view::npos ||
                             std::all_of(host.begin(), host.end(), [](char c) {
                                 return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
                             }));
}

bool isSameHostOrSubdomain(std::string_view host, std::string_view original) {
    if (host == original) return true;
    return !isAddress(host) && host.size() > original.size() && host.ends_with(original) &&
           host[host.size() - original.size() - 1] == '.';
}

std::string hostPortOf(std::string_view url) {
    auto parsed = parseURL(url);
    return parsed ? parsed->hostPort() : std::string();
}

}  // namespace

Result<std::optional<Request>> prepareRedirect(const Request& sent, const Response& response,
                                               std::string_view originalUrl) {
    const int status = response.status;
    const bool keepsBody = status == 307 || status == 308;
    if (!keepsBody && status != 301 && status != 302 && status != 303) return std::nullopt;
    auto location = response.headers.get("Location");
    if (!location || location->empty()) return std::nullopt;
    auto target = resolveReference(sent.url, *location);
    if (!target) {
        return makeError("failed to parse Location header " + quote(*location) + ": " +
                         target.error().message);
    }

    Request next;
    next.url = std::move(*target);
    next.headers = sent.headers;
    next.headers.remove("Cookie");
    if (keepsBody) {
        next.method = sent.method;
        next.body = sent.body;
    } else {
        next.method = sent.method == "HEAD" ? "HEAD" : "GET";
        for (auto name : bodyHeaders) next.headers.remove(name);
    }
    if (hostPortOf(next.url) != hostPortOf(sent.url)) next.headers.remove("Host");
    if (!isSameHostOrSubdomain(lowerHost(next.url), lowerHost(originalUrl))) {
        for (auto name : credentialHeaders) next.headers.remove(name);
    }
    return next;
}

}  // namespace tarn::http
