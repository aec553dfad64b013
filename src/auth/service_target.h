// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/result.h"

namespace tarn::auth {

// The DNS canonical name of a host (a forward lookup), or nothing when the lookup fails.
using CanonicalNameLookup = std::function<std::optional<std::string>(const std::string& host)>;

std::optional<std::string> lookupCanonicalName(const std::string& host);

struct ServiceTarget {
    std::string host;        // for the service principal name "HTTP/" + host
    std::string hostHeader;  // the host with ":" and the port when the address names one
};

// The service a request's address names: its host without one trailing ".", replaced by its
// canonical name in lower case when the lookup finds one, again without one trailing ".".
Result<ServiceTarget> serviceTarget(const std::string& url, const CanonicalNameLookup& lookup);

}  // namespace tarn::auth
