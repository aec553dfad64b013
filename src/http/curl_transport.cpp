#include "http/curl_transport.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "common/blank_trim.h"
#include "common/terminal_text.h"
#include "http/curl_tls.h"
#include "http/gzip_decoder.h"
#include "http/request_check.h"
#include "http/size_text.h"
#include "http/url.h"

namespace tarn::http {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The state of one exchange, shared with libcurl's callbacks.
struct Exchange {
    Exchange(const TransportLimits& l, bool gzipAsked) : limits(l), askedGzip(gzipAsked) {}

    const TransportLimits& limits;
    bool askedGzip;
    Response response;
    std::vector<Header> headers;  // of the latest header block
    bool inHeaders = false;
    size_t headerBytes = 0;
    size_t rawBodyBytes = 0;
    bool bodyStarted = false;
    std::optional<GzipDecoder> gzip;
    std::string stopReason;  // why a callback ended the transfer
    SteadyClock::time_point lastProgress = SteadyClock::now();
    curl_off_t lastSeen = 0;
};

// Collects the header lines of the final answer: a status line starts a new block (after an
// informational 1xx answer), and lines after the block's end are trailers, not headers.
void takeHeaderLine(Exchange& ex, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        ex.headers.clear();
        ex.inHeaders = true;
    } else if (line.empty()) {
        ex.inHeaders = false;
    } else if (!ex.inHeaders) {
        return;
    } else if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the value of the header before it.
        if (!ex.headers.empty()) ex.headers.back().value += " " + std::string(trimHttpSpace(line));
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view name = line.substr(0, colon);
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return;
        ex.headers.push_back(
            {std::string(name), std::string(trimHttpSpace(line.substr(colon + 1)))});
    }
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    ex.headerBytes += length;
    if (ex.headerBytes > ex.limits.maxHeaderBytes) {
        ex.stopReason = "заголовки ответа сервера больше " + sizeText(ex.limits.maxHeaderBytes);
        return 0;
    }
    takeHeaderLine(ex, std::string_view(data, length));
    return length;
}

bool answerIsGzip(const Exchange& ex) {
    if (!ex.askedGzip) return false;
    for (const Header& h : ex.headers) {
        if (equalsIgnoreCase(h.name, "Content-Encoding")) return equalsIgnoreCase(h.value, "gzip");
    }
    return false;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    if (!ex.bodyStarted) {
        ex.bodyStarted = true;
        if (answerIsGzip(ex)) ex.gzip.emplace(ex.limits.maxBodyBytes);
    }
    // Bounds are checked before anything is kept, so the body never grows past them.
    ex.rawBodyBytes += length;
    if (ex.rawBodyBytes > ex.limits.maxBodyBytes) {
        ex.stopReason = "ответ сервера больше " + sizeText(ex.limits.maxBodyBytes);
        return 0;
    }
    std::string_view chunk(data, length);
    if (!ex.gzip) {
        ex.response.body.append(chunk);
    } else if (auto ok = ex.gzip->feed(chunk, ex.response.body); !ok) {
        ex.stopReason = ok.error().message;
        return 0;
    }
    return length;
}

// Ends a transfer that has moved no byte, in either direction, for the stall time-out.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& ex = *static_cast<Exchange*>(user);
    const curl_off_t seen = uploaded + static_cast<curl_off_t>(ex.headerBytes + ex.rawBodyBytes);
    const auto now = SteadyClock::now();
    if (seen != ex.lastSeen) {
        ex.lastSeen = seen;
        ex.lastProgress = now;
        return 0;
    }
    if (now - ex.lastProgress < ex.limits.stallTimeout) return 0;
    ex.stopReason = "сервер не передал ни одного байта за " +
                    std::to_string(ex.limits.stallTimeout.count()) + " с, запрос прерван";
    return 1;
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

bool append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    list.release();
    list.reset(grown);
    return true;
}

// The request's own headers in order. "Name;" is libcurl's way to send an empty value, and
// "Name:" stops a header that libcurl would otherwise add by itself.
Result<HeaderList> headerList(const Request& request, bool askGzip) {
    HeaderList list;
    bool ok = !askGzip || append(list, "Accept-Encoding: gzip");
    for (const Header& h : request.headers.all()) {
        if (equalsIgnoreCase(h.name, "Content-Length") ||
            equalsIgnoreCase(h.name, "Transfer-Encoding")) {
            continue;
        }
        ok = ok && append(list, h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
    }
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
        if (!request.headers.has(name)) ok = ok && append(list, std::string(name) + ":");
    }
    if (!ok) return makeError("не хватило памяти для заголовков запроса");
    return list;
}

void setMethodAndBody(CURL* curl, const Request& request) {
    const std::string method = request.method.empty() ? "GET" : request.method;
    std::optional<std::string_view> body = request.body;
    // Servers expect a length on these methods even without a body.
    if (!body && (method == "POST" || method == "PUT" || method == "PATCH")) body = "";
    if (method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (body) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (method != "GET" && method != "HEAD" && !(method == "POST" && body)) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

// The gateway is reached over https only: libcurl is told so as well (also for redirects,
// which it never follows here), and a handle that cannot be held to it sends nothing.
Status restrictToHttps(CURL* curl) {
    if (curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK) {
        return makeError("libcurl не позволяет ограничить протоколы одним https");
    }
    return {};
}

void setConnectionOptions(CURL* curl, const TransportLimits& limits) {
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_ENABLE_ALPN, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(limits.connectTimeout.count()));
}

void setCallbacks(CURL* curl, Exchange& ex, char* errorBuffer) {
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
}

// The answer's headers; an unpacked body loses those that described the packed form.
Status finishAnswer(Exchange& ex) {
    if (ex.gzip) {
        if (auto ok = ex.gzip->finish(); !ok) return ok;
        std::erase_if(ex.headers, [](const Header& h) {
            return equalsIgnoreCase(h.name, "Content-Encoding") ||
                   equalsIgnoreCase(h.name, "Content-Length");
        });
    }
    for (const Header& h : ex.headers) ex.response.headers.add(h.name, h.value);
    return {};
}

struct ResetOnExit {
    CURL* curl;
    ~ResetOnExit() { curl_easy_reset(curl); }
};

}  // namespace

CurlTransport::CurlTransport(TlsSettings tls, TransportLimits limits)
    : curl_(nullptr), tls_(std::move(tls)), limits_(limits) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (initialised) curl_ = curl_easy_init();
}

CurlTransport::~CurlTransport() {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

Result<Response> CurlTransport::roundTrip(const Request& request) {
    auto url = parseURL(request.url);
    if (!url) return std::unexpected(url.error());
    if (url->scheme != "https") return makeError("plain http refused: only https is used");
    if (auto ok = checkRequest(request); !ok) return std::unexpected(ok.error());
    if (curl_ == nullptr) return makeError("не удалось подготовить libcurl");

    // Like common HTTP clients, ask for gzip only when the caller did not choose an encoding.
    const bool askGzip = !request.headers.has("Accept-Encoding") && !request.headers.has("Range") &&
                         request.method != "HEAD";
    auto headers = headerList(request, askGzip);
    if (!headers) return std::unexpected(headers.error());

    Exchange ex(limits_, askGzip);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The reset keeps the open connection and the TLS session cache and clears every option,
    // so each exchange starts from a clean handle and leaves none pointing at its state.
    ResetOnExit resetOnExit{curl_};
    const std::string target = url->text();
    if (auto ok = restrictToHttps(curl_); !ok) return std::unexpected(ok.error());
    curl_easy_setopt(curl_, CURLOPT_URL, target.c_str());
    setConnectionOptions(curl_, limits_);
    if (auto ok = applyTlsSettings(curl_, tls_); !ok) return std::unexpected(ok.error());
    setMethodAndBody(curl_, request);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers->get());
    setCallbacks(curl_, ex, errorBuffer);

    CURLcode code = curl_easy_perform(curl_);
    if (code != CURLE_OK) {
        if (!ex.stopReason.empty()) return makeError(ex.stopReason);
        // libcurl gives up on a header line longer than its fixed bound and calls that
        // running out of memory.
        if (code == CURLE_OUT_OF_MEMORY && !ex.bodyStarted) {
            return makeError("строка заголовка ответа сервера длиннее " +
                             sizeText(CURL_MAX_HTTP_HEADER));
        }
        // libcurl's text can quote the gateway: a certificate's subject name, for one.
        return makeError(
            terminalSafe(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code)));
    }
    if (auto ok = finishAnswer(ex); !ok) return std::unexpected(ok.error());
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    ex.response.status = static_cast<int>(status);
    return std::move(ex.response);
}

}  // namespace tarn::http
