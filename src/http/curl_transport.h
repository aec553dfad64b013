// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>

#include "common/result.h"
#include "http/message.h"
#include "http/tls_config.h"
#include "http/transport.h"

namespace tarn::http {

struct TransportLimits {
    size_t maxBodyBytes = 256u << 20;         // of one answer, after unpacking
    size_t maxHeaderBytes = 1u << 20;         // all header lines of one answer together
    std::chrono::seconds connectTimeout{30};  // TCP connect and TLS handshake
    std::chrono::seconds stallTimeout{300};   // a transfer that moves no byte for this long
};

// The one HTTP/1.1 transport of a run, on one libcurl handle so that the connection is kept
// alive and reused. libcurl is a plain transport here: https only, no proxy, no ALPN, no
// redirects, no cookies, no authentication of its own; a plain http address is refused
// before anything is sent. The request's headers go out as they are, in order;
// the transport adds Host when the request has none, Content-Length for a body and
// "Accept-Encoding: gzip", and unpacks gzip answers itself so that a cut or corrupt stream
// is an error.
class CurlTransport : public Transport {
  public:
    explicit CurlTransport(TlsSettings tls, TransportLimits limits = {});
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    Result<Response> roundTrip(const Request& request) override;

    // A transport that also takes plain http, to a loopback address written as such (127.0.0.0/8,
    // ::1) and nowhere else: the CrowdSec Local API listens there by default. The gateway's client
    // is made with the constructor above and so can never send without TLS.
    static std::unique_ptr<CurlTransport> allowingLoopbackHttp(TlsSettings tls,
                                                               TransportLimits limits = {});

  private:
    CURL* curl_;
    bool loopbackHttp_ = false;
    TlsSettings tls_;
    TransportLimits limits_;
    Status ready_;  // why the handle could not be had, when it could not
};

}  // namespace tarn::http
