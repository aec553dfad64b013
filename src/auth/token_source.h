// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "common/result.h"

namespace tarn::auth {

// Makes the Negotiate token for a service host (the host part of "HTTP/host"): the raw bytes
// that go base64-encoded after "Negotiate ".
class TokenSource {
  public:
    virtual ~TokenSource() = default;
    virtual Result<std::string> token(const std::string& serviceHost) = 0;
};

}  // namespace tarn::auth
