// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include "auth/ntlm_account.h"
#include "common/result.h"
#include "http/message.h"
#include "http/transport.h"

namespace tarn::auth {

// Sits between the HTTP client of the NTLM login and the TLS transport, holding the account the
// login handed it. A request on the gateway's origin is turned into an NTLM handshake (MS-NLMP
// over HTTP): anonymous first, Basic credentials of the account when the server names neither
// NTLM nor Negotiate, then Negotiate, Challenge and Authenticate. Only the final answer comes
// back, so cookies set on the 401s in between never reach the client's store. A request to
// any other origin goes through untouched, so the account is never offered there.
//
// NTLM authenticates a connection, not a request: every send of one handshake goes over the
// inner transport, which keeps one connection alive because each answer is read whole.
class NtlmTransport : public http::Transport {
  public:
    // `gatewayOrigin` is an absolute address on the gateway, such as its base address.
    NtlmTransport(http::Transport& inner, NtlmAccount account, std::string gatewayOrigin);

    Result<http::Response> roundTrip(const http::Request& request) override;

  private:
    Result<http::Response> handshake(http::Request& request, std::string_view scheme);

    http::Transport& inner_;
    NtlmAccount account_;
    std::string gatewayOrigin_;
};

}  // namespace tarn::auth
