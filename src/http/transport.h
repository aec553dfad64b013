// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// One exchange on the wire: no redirects, no cookies. An error is the cause's text alone;
// the client puts the method and address in front of it.
class Transport {
  public:
    virtual ~Transport() = default;
    virtual Result<Response> roundTrip(const Request& request) = 0;
};

}  // namespace tarn::http
