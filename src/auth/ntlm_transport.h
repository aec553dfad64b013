#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "http/message.h"
#include "http/transport.h"

namespace tarn::auth {

// Sits between the HTTP client and the TLS transport. A request with Basic credentials is
// turned into an NTLM handshake (MS-NLMP over HTTP): anonymous first, Basic itself when the
// server names neither NTLM nor Negotiate, then Negotiate, Challenge and Authenticate. Only
// the final answer comes back, so cookies set on the 401s in between never reach the client's
// store. Every other request goes through untouched.
//
// NTLM authenticates a connection, not a request: every send of one handshake goes over the
// inner transport, which keeps one connection alive because each answer is read whole.
class NtlmTransport : public http::Transport {
  public:
    explicit NtlmTransport(http::Transport& inner);

    Result<http::Response> roundTrip(const http::Request& request) override;

  private:
    Result<http::Response> handshake(http::Request& request, std::string_view basic,
                                     std::string_view scheme);

    http::Transport& inner_;
};

}  // namespace tarn::auth
