// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "crowdsec/local_api.h"
#include "crowdsec/local_api_target.h"
#include "http/transport.h"

namespace tarn::crowdsec {

// The Local API over HTTP. The key goes as X-Api-Key to the configured origin alone: the
// transport follows no redirect, and an answer other than 200 (a redirect included) is an error
// naming its status. Failures come back as "Local API: GET "URL": cause"; the URL holds no key.
class LocalApiClient : public LocalApi {
  public:
    LocalApiClient(LocalApiTarget target, std::unique_ptr<http::Transport> transport);

    Result<StreamAnswer> stream(bool startup) override;
    Result<std::vector<Decision>> decisionsOn(std::string_view scope,
                                              std::string_view value) override;

  private:
    Result<std::string> get(const std::string& url);

    LocalApiTarget target_;
    std::string scopes_;  // the query's scopes value
    std::unique_ptr<http::Transport> transport_;
};

// The client on libcurl: plain http to a loopback address, else https checked against the
// system's roots or the section's ca_cert; answers of at most kMaxAnswerBytes.
Result<std::unique_ptr<LocalApi>> makeLocalApiClient(const LocalApiTarget& target);

// The text percent-encoded for a query value: every byte but the unreserved ones (RFC 3986).
std::string queryEscaped(std::string_view text);

}  // namespace tarn::crowdsec
