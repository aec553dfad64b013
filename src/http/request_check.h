// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// A header value may hold any byte but the control characters other than the horizontal tab
// (RFC 9110, section 5.5): a line break in one would let it start a header of its own.
bool isFieldValue(std::string_view text);

// Refuses a request that cannot go on the wire as it is: a method or header name that is not
// an HTTP token, or a header value with a line break or another control character (which
// would let a value start a header or a request of its own).
Status checkRequest(const Request& request);

}  // namespace tarn::http
