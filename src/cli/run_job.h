#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "cli/job.h"
#include "common/result.h"
#include "config/settings.h"
#include "gateway/tarn_client.h"
#include "http/tls_config.h"
#include "json/json.h"

namespace tarn::cli {

using ClientMaker = std::function<Result<std::unique_ptr<gateway::TarnClient>>(
    const config::Settings& settings, const http::TlsSettings& tls)>;

// The steps of one job, in their fixed order: configuration, TLS settings, client, login, fetch,
// the rule out of the answer, the sender edit, save. Returns the gateway's answer to the save.
// An error's text starts with the prefix of the step that failed ("конфиг: ", "логин: ", ...),
// except for a fetch answer without a rule, whose message stands alone. The legacy rule's
// warning line goes to `warnings`.
Result<json::Document> runJob(const Job& job, std::ostream& warnings,
                              const ClientMaker& makeClient = gateway::NewTarnClient);

}  // namespace tarn::cli
