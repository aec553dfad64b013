// SPDX-License-Identifier: Apache-2.0
#include "http/curl_transport.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/ascii_case.h"
#include "common/blank_trim.h"
#include "common/huge_pages.h"
#include "common/ip_literal.h"
#include "common/size_text.h"
#include "common/wiping_allocator.h"
#include "http/curl_option.h"
#include "http/curl_tls.h"
#include "http/gzip_decoder.h"
#include "http/request_check.h"
#include "http/url.h"

namespace tarn::http {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The state of one exchange, shared with libcurl's callbacks.
struct Exchange {
    Exchange(const TransportLimits& l, const TlsSettings& settings, bool gzipAsked)
        : limits(l), tls{settings, {}}, askedGzip(gzipAsked) {}

    const TransportLimits& limits;
    TlsHook tls;
    bool askedGzip;
    Response response;
    std::vector<Header> headers;  // of the latest header block
    bool inHeaders = false;
    size_t headerBytes = 0;
    size_t rawBodyBytes = 0;
    bool bodyStarted = false;
    std::optional<GzipDecoder> gzip;
    std::string stopReason;        // why a callback ended the transfer
    std::exception_ptr thrown;     // what a callback threw; libcurl is C and must not unwind
    BodyStream* upload = nullptr;  // the request's body when it is made as it is sent
    SteadyClock::time_point lastProgress = SteadyClock::now();
    curl_off_t lastSeen = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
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

// Runs a callback's work for libcurl, whose C frames an exception must not cross: what the
// work throws (memory running out) is kept and ends the transfer with `stop`, and roundTrip
// throws it again once libcurl has returned.
template <class Code, class Work>
Code keepInside(Exchange& ex, Code stop, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        ex.thrown = std::current_exception();
        return stop;
    }
}

size_t takeHeader(Exchange& ex, char* data, size_t length) {
    ex.headerBytes += length;
    if (ex.headerBytes > ex.limits.maxHeaderBytes) {
        ex.stopReason = "заголовки ответа сервера больше " + sizeText(ex.limits.maxHeaderBytes);
        return 0;
    }
    takeHeaderLine(ex, std::string_view(data, length));
    return length;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    return keepInside(ex, size_t{0}, [&] { return takeHeader(ex, data, size * count); });
}

bool answerIsGzip(const Exchange& ex) {
    if (!ex.askedGzip) return false;
    for (const Header& h : ex.headers) {
        if (equalsIgnoreCase(h.name, "Content-Encoding")) return equalsIgnoreCase(h.value, "gzip");
    }
    return false;
}

// A body of many megabytes (a whole rule) is received into one buffer of the size the answer
// announces, rather than regrown and copied chunk by chunk. A length above the body bound
// reserves nothing, so a lying one costs no more memory than the bound allows; libcurl itself
// holds the body to the length, and a body cut short of it fails the transfer.
void reserveAnnouncedLength(Exchange& ex) {
    for (const Header& h : ex.headers) {
        if (!equalsIgnoreCase(h.name, "Content-Length")) continue;
        const char* end = h.value.data() + h.value.size();
        size_t length = 0;
        const auto [stop, code] = std::from_chars(h.value.data(), end, length);
        if (code == std::errc() && stop == end && length <= ex.limits.maxBodyBytes) {
            ex.response.body.reserve(length);
            adviseHugePages(ex.response.body.data(), ex.response.body.capacity());
        }
        return;
    }
}

size_t takeBody(Exchange& ex, char* data, size_t length) {
    if (!ex.bodyStarted) {
        ex.bodyStarted = true;
        if (answerIsGzip(ex))
            ex.gzip.emplace(ex.limits.maxBodyBytes);
        else
            reserveAnnouncedLength(ex);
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

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    return keepInside(ex, size_t{0}, [&] { return takeBody(ex, data, size * count); });
}

size_t onUpload(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    return keepInside(ex, size_t{CURL_READFUNC_ABORT},
                      [&] { return ex.upload->read(std::span(data, size * count)); });
}

// libcurl goes back to the start of the body when it has to send the request again on a new
// connection; it never asks for any other place.
int onUploadSeek(void* user, curl_off_t offset, int origin) {
    auto& ex = *static_cast<Exchange*>(user);
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    return keepInside(ex, int{CURL_SEEKFUNC_FAIL}, [&] {
        ex.upload->rewind();
        return int{CURL_SEEKFUNC_OK};
    });
}

// Ends a transfer that has moved no byte, in either direction, for the stall time-out.
int checkProgress(Exchange& ex, curl_off_t uploaded) {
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

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& ex = *static_cast<Exchange*>(user);
    return keepInside(ex, 1, [&] { return checkProgress(ex, uploaded); });
}

// The header lines carry credentials (Basic, NTLM, Negotiate), so libcurl's copies of them
// are wiped before they are freed, and so is each line as this file builds it.
struct SlistFree {
    void operator()(curl_slist* list) const {
        for (curl_slist* item = list; item != nullptr; item = item->next)
            wipeBytes(item->data, std::strlen(item->data));
        curl_slist_free_all(list);
    }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

bool append(HeaderList& list, std::string line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    wipeBytes(line.data(), line.capacity());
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

Status setBody(CURL* curl, std::string_view body) {
    if (auto set = setOption(curl, CURLOPT_POST, 1L); !set) return set;
    const auto size = static_cast<curl_off_t>(body.size());
    if (auto set = setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, size); !set) return set;
    return setOption(curl, CURLOPT_POSTFIELDS, body.data());
}

// The body is read from its stream while it is sent, and its length announced in advance.
Status setStreamBody(CURL* curl, BodyStream& stream, Exchange& ex) {
    stream.rewind();
    ex.upload = &stream;
    if (auto set = setOption(curl, CURLOPT_POST, 1L); !set) return set;
    const auto size = static_cast<curl_off_t>(stream.size());
    if (auto set = setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, size); !set) return set;
    if (auto set = setOption(curl, CURLOPT_READFUNCTION, onUpload); !set) return set;
    if (auto set = setOption(curl, CURLOPT_READDATA, static_cast<void*>(&ex)); !set) return set;
    if (auto set = setOption(curl, CURLOPT_SEEKFUNCTION, onUploadSeek); !set) return set;
    return setOption(curl, CURLOPT_SEEKDATA, static_cast<void*>(&ex));
}

Status setMethodAndBody(CURL* curl, const Request& request, Exchange& ex) {
    const std::string method = request.method.empty() ? "GET" : request.method;
    if (request.bodyStream && !request.body) {
        if (method != "POST") return makeError("тело-поток отправляется только методом POST");
        return setStreamBody(curl, *request.bodyStream, ex);
    }
    std::optional<std::string_view> body = request.body;
    // Servers expect a length on these methods even without a body.
    if (!body && (method == "POST" || method == "PUT" || method == "PATCH")) body = "";
    const Status set = method == "HEAD" ? setOption(curl, CURLOPT_NOBODY, 1L)
                       : body           ? setBody(curl, *body)
                                        : setOption(curl, CURLOPT_HTTPGET, 1L);
    if (!set) return set;
    // libcurl keeps its own copy of the text.
    if (method != "GET" && method != "HEAD" && !(method == "POST" && body))
        return setOption(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    return {};
}

// The gateway is reached over https only: libcurl is told so as well (also for redirects,
// which it never follows here), and a handle that cannot be held to it sends nothing. A
// transport that allows plain http to a loopback address has checked the address already.
Status restrictToHttps(CURL* curl, bool loopbackHttp) {
    const CurlOption options[] = {
        {CURLOPT_PROTOCOLS_STR, loopbackHttp ? "http,https" : "https"},
        {CURLOPT_REDIR_PROTOCOLS_STR, "https"},
    };
    if (auto set = setOptions(curl, options); !set) {
        return std::unexpected(
            wrap("libcurl не позволяет ограничить протоколы одним https: ", set.error()));
    }
    return {};
}

Status setConnectionOptions(CURL* curl, const TransportLimits& limits) {
    const CurlOption options[] = {
        {CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)},
        {CURLOPT_SSL_ENABLE_ALPN, 0L},
        {CURLOPT_PROXY, ""},
        {CURLOPT_NOPROXY, "*"},
        {CURLOPT_FOLLOWLOCATION, 0L},
        {CURLOPT_HTTP_CONTENT_DECODING, 0L},
        {CURLOPT_PATH_AS_IS, 1L},
        {CURLOPT_DISALLOW_USERNAME_IN_URL, 1L},
        {CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count())},
    };
    return setOptions(curl, options);
}

Status setCallbacks(CURL* curl, Exchange& ex) {
    const CurlOption options[] = {
        {CURLOPT_ERRORBUFFER, static_cast<void*>(ex.errorBuffer)},
        {CURLOPT_HEADERFUNCTION, onHeader},
        {CURLOPT_HEADERDATA, static_cast<void*>(&ex)},
        {CURLOPT_WRITEFUNCTION, onBody},
        {CURLOPT_WRITEDATA, static_cast<void*>(&ex)},
        {CURLOPT_NOPROGRESS, 0L},
        {CURLOPT_XFERINFOFUNCTION, onProgress},
        {CURLOPT_XFERINFODATA, static_cast<void*>(&ex)},
    };
    return setOptions(curl, options);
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

// Every option of one exchange; the first that libcurl refuses stops it before anything is sent.
Status configure(CURL* curl, const Request& request, const std::string& target, curl_slist* headers,
                 Exchange& ex, bool loopbackHttp) {
    if (auto set = restrictToHttps(curl, loopbackHttp); !set) return set;
    if (auto set = setOption(curl, CURLOPT_URL, target.c_str()); !set) return set;
    if (auto set = setConnectionOptions(curl, ex.limits); !set) return set;
    if (auto set = applyTlsSettings(curl, ex.tls); !set) return set;
    if (auto set = setMethodAndBody(curl, request, ex); !set) return set;
    if (auto set = setOption(curl, CURLOPT_HTTPHEADER, headers); !set) return set;
    return setCallbacks(curl, ex);
}

// Why a transfer failed: our own callbacks' reasons first, since libcurl only knows that they
// stopped it.
Error transferError(CURLcode code, const Exchange& ex) {
    if (!ex.stopReason.empty()) return Error{ex.stopReason};
    if (!ex.tls.failure.empty()) return Error{ex.tls.failure};
    // libcurl gives up on a header line longer than its fixed bound and calls that running out
    // of memory.
    if (code == CURLE_OUT_OF_MEMORY && !ex.bodyStarted)
        return Error{"строка заголовка ответа сервера длиннее " + sizeText(CURL_MAX_HTTP_HEADER)};
    // libcurl's text can quote the gateway (a certificate's subject name, for one); it is escaped
    // where it is shown.
    return Error{ex.errorBuffer[0] != '\0' ? ex.errorBuffer : curl_easy_strerror(code)};
}

// libcurl's global state is set up once per process, and its outcome kept for every handle.
Status initialiseLibcurl() {
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        return makeError(std::string("curl_global_init: ") + curl_easy_strerror(code));
    return {};
}

Status openHandle(CURL*& curl) {
    if (auto ready = initialiseLibcurl(); !ready) return ready;
    curl = curl_easy_init();
    if (curl == nullptr) return makeError("curl_easy_init: libcurl не выдал handle");
    return {};
}

}  // namespace

// A handle that cannot be had fails every exchange with the reason, the way the transport's
// other set-up failures are reported.
CurlTransport::CurlTransport(TlsSettings tls, TransportLimits limits)
    : curl_(nullptr), tls_(std::move(tls)), limits_(limits) {
    if (auto opened = openHandle(curl_); !opened)
        ready_ = std::unexpected(wrap("не удалось подготовить libcurl: ", opened.error()));
}

std::unique_ptr<CurlTransport> CurlTransport::allowingLoopbackHttp(TlsSettings tls,
                                                                   TransportLimits limits) {
    auto transport = std::make_unique<CurlTransport>(std::move(tls), limits);
    transport->loopbackHttp_ = true;
    return transport;
}

CurlTransport::~CurlTransport() {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

Result<Response> CurlTransport::roundTrip(const Request& request) {
    auto url = parseURL(request.url);
    if (!url) return std::unexpected(url.error());
    if (url->scheme != "https" && !(loopbackHttp_ && isLoopbackLiteral(url->host)))
        return makeError(loopbackHttp_ ? "plain http refused: only to a loopback address"
                                       : "plain http refused: only https is used");
    if (auto ok = checkRequest(request); !ok) return std::unexpected(ok.error());
    if (!ready_) return std::unexpected(ready_.error());

    // Like common HTTP clients, ask for gzip only when the caller did not choose an encoding.
    const bool askGzip = !request.headers.has("Accept-Encoding") && !request.headers.has("Range") &&
                         request.method != "HEAD";
    auto headers = headerList(request, askGzip);
    if (!headers) return std::unexpected(headers.error());

    Exchange ex(limits_, tls_, askGzip);
    // The reset keeps the open connection and the TLS session cache and clears every option,
    // so each exchange starts from a clean handle and leaves none pointing at its state.
    ResetOnExit resetOnExit{curl_};
    const std::string target = url->text();
    if (auto ok = configure(curl_, request, target, headers->get(), ex, loopbackHttp_); !ok)
        return std::unexpected(ok.error());

    CURLcode code = curl_easy_perform(curl_);
    if (ex.thrown) std::rethrow_exception(ex.thrown);
    if (code != CURLE_OK) return std::unexpected(transferError(code, ex));
    if (auto ok = finishAnswer(ex); !ok) return std::unexpected(ok.error());
    long status = 0;
    if (CURLcode code = curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        code != CURLE_OK) {
        return makeError(std::string("curl_easy_getinfo(CURLINFO_RESPONSE_CODE): ") +
                         curl_easy_strerror(code));
    }
    ex.response.status = static_cast<int>(status);
    return std::move(ex.response);
}

}  // namespace tarn::http
