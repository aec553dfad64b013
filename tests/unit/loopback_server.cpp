// SPDX-License-Identifier: Apache-2.0
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "common/ascii_case.h"
#include "tls_test_files.h"

namespace tarn::test {
namespace {

// Reading and writing over plain TCP or TLS.
struct Channel {
    int fd;
    // Null for plain TCP. The channel owns neither handle: serve frees the SSL object and run
    // closes the descriptor.
    SSL* ssl;

    long read(char* buffer, size_t size) {
        return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : ::read(fd, buffer, size);
    }
    bool write(const std::string& bytes) {
        // A send may take only part of the bytes, so the loop goes on from what is done until
        // everything is out or a call fails.
        size_t done = 0;
        while (done < bytes.size()) {
            long n =
                ssl ? SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done))
                    : ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
};

bool waitReadable(int fd, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop see the stop flag soon; an endless poll would
        // hold up the join in the destructor.
        int ready = ::poll(&p, 1, 50);
        if (ready > 0) return true;
        if (ready < 0) return false;
    }
    return false;
}

// Waits out a reply's delay; false when the server is stopped first.
bool waitOut(std::chrono::milliseconds delay, const std::atomic<bool>& stop) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (!stop) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
    }
    return false;
}

// Binds the socket to a loopback port the kernel picks and gives its number; 0 on failure.
int bindLoopback(int fd) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A negative descriptor is refused here, so callers pass the result of socket unchecked. The
    // zeroed port asks the kernel to choose, and getsockname then overwrites the same address with
    // the chosen one.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

size_t contentLength(const std::string& head) {
    // The leading line break makes the whole header name match, so "X-Content-Length" does not
    // count. The position found in the lowered copy is used on the original, which needs lowering
    // to keep the length. Without the header the body is empty.
    const std::string key = "\r\ncontent-length:";
    size_t at = lowerAscii(head).find(key);
    return at == std::string::npos ? 0 : std::stoul(head.substr(at + key.size()));
}

// Reads one whole request (head and Content-Length body); empty when the peer closed.
std::string readRequest(Channel& channel, std::string& pending, const std::atomic<bool>& stop) {
    char buffer[65536];
    for (;;) {
        size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // The part passed on keeps the line break of the last header. With the blank line
            // found at 40 and a Content-Length of 5, the request is 40 + 4 + 5 = 49 bytes; what
            // follows stays in pending for the next call.
            size_t total = headEnd + 4 + contentLength(pending.substr(0, headEnd + 2));
            if (pending.size() >= total) {
                std::string request = pending.substr(0, total);
                pending.erase(0, total);
                return request;
            }
        }
        // Bytes that OpenSSL has already decrypted no longer show up in poll, so they are read
        // without waiting on the socket.
        if (!(channel.ssl && SSL_pending(channel.ssl) > 0) && !waitReadable(channel.fd, stop)) {
            return {};
        }
        long n = channel.read(buffer, sizeof buffer);
        if (n <= 0) return {};
        pending.append(buffer, static_cast<size_t>(n));
    }
}

int noteAlpn(SSL*, const unsigned char**, unsigned char*, const unsigned char*, unsigned,
             void* arg) {
    // OpenSSL calls this only when the client sent the ALPN extension. The answer below selects no
    // protocol and lets the handshake go on.
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return SSL_TLSEXT_ERR_NOACK;
}

}  // namespace

LoopbackServer::LoopbackServer(std::vector<Reply> replies, SSL_CTX* tls)
    : replies_(std::move(replies)), tls_(tls) {
    // SSL_write to a client that hung up (one that refused the certificate, say) raises
    // SIGPIPE, which would end the whole test run; the tool ignores it the same way.
    ::signal(SIGPIPE, SIG_IGN);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bindLoopback(listener_);
    if (port_ == 0 || ::listen(listener_, 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    if (tls_) SSL_CTX_set_alpn_select_cb(tls_, noteAlpn, &alpnOffered_);
    // Started last, because run uses the listener and the TLS context set up above.
    thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
    // The thread uses the listener and the context until it is joined, so both are released after
    // that. The server owns the context it was given.
    stop_ = true;
    thread_.join();
    ::close(listener_);
    if (tls_) SSL_CTX_free(tls_);
}

std::string LoopbackServer::url(const std::string& path, const std::string& host) const {
    return std::string(tls_ ? "https" : "http") + "://" + host + ":" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::run() {
    while (waitReadable(listener_, stop_)) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // Counted before the handshake, so a client that refuses the certificate raises this count
        // but not handshakes_.
        ++connections_;
        serve(fd);
        ::close(fd);
    }
}

void LoopbackServer::serve(int fd) {
    Channel channel{fd, nullptr};
    if (tls_) {
        channel.ssl = SSL_new(tls_);
        SSL_set_fd(channel.ssl, fd);
        if (SSL_accept(channel.ssl) != 1) {
            SSL_free(channel.ssl);
            return;
        }
        ++handshakes_;
    }
    std::string pending;
    // Once the script is used up the connection is closed, and later ones are accepted and closed
    // without an answer.
    while (nextReply_ < replies_.size()) {
        std::string request = readRequest(channel, pending, stop_);
        if (request.empty()) break;
        {
            // Recorded before the reply is written, so a client that has its answer finds its
            // request in the list. The lock ends before the delay, so requests() need not wait for
            // it.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const Reply& reply = replies_[nextReply_++];
        if (!waitOut(reply.delay, stop_) || !channel.write(reply.bytes) || reply.closeAfter) break;
    }
    if (channel.ssl) {
        SSL_shutdown(channel.ssl);
        SSL_free(channel.ssl);
    }
}

RefusingPort::RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    port_ = bindLoopback(socket_);
    if (port_ == 0) throw std::runtime_error("cannot bind on loopback");
}

RefusingPort::~RefusingPort() {
    if (socket_ >= 0) ::close(socket_);
}

SSL_CTX* makeServerContext(const std::string& certPath, const std::string& keyPath) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr ||
        SSL_CTX_use_certificate_file(ctx, certPath.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("cannot load the test certificate");
    }
    return ctx;
}

SSL_CTX* makeLoopbackContext() {
    // Both statics last until the process ends, as every call loads the PEM files again into a new
    // context.
    static const TempDir dir;
    static const SelfSigned pair = makeSelfSigned(dir, "loopback", "DNS:localhost");
    return makeServerContext(pair.certPath, pair.keyPath);
}

std::string httpAnswer(int status, const std::vector<std::string>& headers,
                       const std::string& body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
    for (const auto& h : headers) out += h + "\r\n";
    // The length is added here, so callers leave it out of their headers, which carry no line
    // ends. Status 200 with "A: b" and body "hi" ends in "A: b", "Content-Length: 2", a blank line
    // and "hi".
    return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace tarn::test
