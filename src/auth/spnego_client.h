// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "auth/service_target.h"
#include "auth/token_source.h"
#include "http/client.h"
#include "http/request_sender.h"

namespace tarn::auth {

// HTTP Negotiate (RFC 4559) over the tool's HTTP client: a 401 whose first WWW-Authenticate
// value is exactly "Negotiate" is answered by sending the request again with a token. The
// client's cookie store sees every answer, the 401s included. Redirects come back from the
// client one hop at a time and are counted over the whole life of this object; a token is made
// only for the origin that a request was first sent to.
class SpnegoClient : public http::RequestSender {
  public:
    static constexpr int maxRedirects = 10;
    // A request that carried a token and is refused again is sent once more, not without end.
    static constexpr int maxTokensPerRequest = 2;

    SpnegoClient(http::Client& client, std::unique_ptr<TokenSource> tokens,
                 CanonicalNameLookup lookup = lookupCanonicalName);

    Result<http::Response> send(http::Request request) override;

  private:
    Status authorize(http::Request& request);

    http::Client& client_;
    std::unique_ptr<TokenSource> tokens_;
    CanonicalNameLookup lookup_;
    int redirects_ = 0;
};

}  // namespace tarn::auth
