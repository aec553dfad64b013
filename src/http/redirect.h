#pragma once

#include <optional>
#include <string_view>

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// The request for the new location when `response` to `sent` is a redirect that a client
// follows: 301, 302 and 303 become GET without a body (HEAD stays HEAD); 307 and 308 repeat
// method and body. The headers of `sent` go along, except the Cookie header (made per hop),
// the body's headers when the body is dropped, a Host header when the host changes, and the
// credentials when the new host is neither `originalUrl`'s host nor a subdomain of it.
// Nothing when the status is no such redirect or the Location header is missing; an error
// (the cause alone) when the Location does not resolve.
Result<std::optional<Request>> prepareRedirect(const Request& sent, const Response& response,
                                               std::string_view originalUrl);

}  // namespace tarn::http
