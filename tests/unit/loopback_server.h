// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn::test {

// One scripted answer: the raw bytes to write after a whole request has arrived.
struct Reply {
    std::string bytes;
    bool closeAfter = false;             // close the connection once the bytes are written
    std::chrono::milliseconds delay{0};  // wait before writing; the server's end cuts it short
};

// A tiny HTTP/1.1 server on 127.0.0.1 in a thread of the test process. It answers requests in
// order from the script, on as many connections as the client opens, and records what came.
// With a TLS context it speaks TLS and notes whether the client offered ALPN.
class LoopbackServer {
  public:
    explicit LoopbackServer(std::vector<Reply> replies, SSL_CTX* tls = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    int connections() const { return connections_; }
    int handshakes() const { return handshakes_; }
    bool alpnOffered() const { return alpnOffered_; }
    std::vector<std::string> requests() const;

  private:
    void run();
    void serve(int fd);

    std::vector<Reply> replies_;
    size_t nextReply_ = 0;
    SSL_CTX* tls_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> handshakes_{0};
    std::atomic<bool> alpnOffered_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback TCP port where connections are refused. The socket is bound and never listens, so
// the port stays taken while the object lives and nothing else can come to answer on it.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }

  private:
    int socket_ = -1;
    int port_ = 0;
};

// A TLS server context with the certificate and key of the given PEM files.
SSL_CTX* makeServerContext(const std::string& certPath, const std::string& keyPath);

// A TLS server context with a self-signed certificate for "localhost", made once per test
// process: the transport speaks https only, so every test server needs one.
SSL_CTX* makeLoopbackContext();

// "HTTP/1.1 <status> X" with the given header lines, a Content-Length and the body.
std::string httpAnswer(int status, const std::vector<std::string>& headers,
                       const std::string& body);

}  // namespace tarn::test
