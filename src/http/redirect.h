// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// The request for the new location when `response` to `sent` is a redirect that a client
// follows: 301, 302 and 303 become GET without a body (HEAD stays HEAD); 307 and 308 repeat
// method and body. The headers of `sent` go along, except the Cookie header (made per hop),
// the body's headers when the body is dropped and a Host header when the host changes.
// Where the new location leaves the origin of `originalUrl` (scheme, host or port differ),
// the credentials, the anti-forgery token and the body stay behind, whatever the status.
// A body that goes along is moved out of `sent`, not copied: it can be a whole rule of many
// megabytes, and `sent` is done with once its redirect is followed. Nothing when the status
// is no such redirect or the Location header is missing; an error (the cause alone) when the
// Location does not resolve; `sent` keeps its body in both cases.
Result<std::optional<Request>> prepareRedirect(Request& sent, const Response& response,
                                               std::string_view originalUrl);

// Refuses to follow a prepared redirect that leaves https, or that takes a request carrying
// credentials away from the origin of `originalUrl`; the error is the cause alone.
Status checkRedirect(const Request& next, std::string_view originalUrl);

}  // namespace tarn::http
