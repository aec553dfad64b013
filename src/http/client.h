// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "http/cookie_jar.h"
#include "http/message.h"
#include "http/request_sender.h"
#include "http/transport.h"

namespace tarn::http {

// One hop of a send: the answer, and when it is a redirect that the client would follow,
// the request prepared for the new location (method, body and headers by the redirect rules).
struct Hop {
    Response response;
    std::optional<Request> redirect;
};

// The HTTP client: cookies from the jar are added before and stored after every hop;
// redirects are followed up to 10, over https only, and a request carrying credentials is
// never taken to another origin (redirect.h). Failures below the HTTP status come back as
// `Get "URL": cause` / `Post "URL": cause`; a refused redirect names the address it led to.
class Client : public RequestSender {
  public:
    static constexpr int maxRedirects = 10;

    Client(Transport& transport, CookieJar& jar);

    Result<Response> send(Request request) override;

    // Sends exactly one hop (cookies in and out) and reports the prepared redirect instead of
    // following it. Used by callers that count redirects themselves; `originalUrl` is the
    // address their chain of hops began at, whose origin alone keeps the credentials. The
    // request is lent, not copied, and comes back as it was, except that a redirect which
    // repeats the body takes it over (redirect.h).
    Result<Hop> sendHop(Request& request, std::string_view originalUrl);

    // Error text for a failure of `request` below the HTTP status: Method "URL": cause.
    static Error requestError(const Request& request, std::string_view cause);

  private:
    // One hop; `originalUrl` decides which origin keeps the credentials on a redirect and
    // `firstMethod` names the request in error texts. The request is lent as sendHop lends it.
    Result<Hop> exchange(Request& request, std::string_view originalUrl,
                         std::string_view firstMethod);
    // The request on the wire with the store's cookies, which are added for this hop alone.
    Result<Response> roundTrip(Request& request);

    Transport& transport_;
    CookieJar& jar_;
};

}  // namespace tarn::http
