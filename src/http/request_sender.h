// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"
#include "http/message.h"

namespace tarn::http {

// Something that sends a request and returns the final answer: the SPNEGO client after a
// Kerberos login takes over the rule requests through this.
class RequestSender {
  public:
    virtual ~RequestSender() = default;
    virtual Result<Response> send(Request request) = 0;
};

}  // namespace tarn::http
