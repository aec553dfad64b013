#pragma once

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// Refuses a request that cannot go on the wire as it is: a method or header name that is not
// an HTTP token, or a header value with a line break or another control character (which
// would let a value start a header or a request of its own).
Status checkRequest(const Request& request);

}  // namespace tarn::http
