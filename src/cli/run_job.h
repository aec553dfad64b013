// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>

#include "cli/job.h"
#include "common/result.h"
#include "json/json.h"
#include "tool/gateway_session.h"

namespace tarn::cli {

// The steps of one job on the gateway session, in their fixed order: prepare (configuration, TLS
// settings, client), log in, fetch the rule, edit its senders, save. Returns the gateway's answer
// to the save, whatever it says. An error's text starts with the prefix of the step that failed
// ("конфиг: ", "логин: ", ...), except for a fetch answer without a rule, whose message stands
// alone. The legacy rule's warning line goes to `warnings`.
Result<json::Document> runJob(const Job& job, std::ostream& warnings,
                              const tool::ClientMaker& makeClient = gateway::NewTarnClient);

}  // namespace tarn::cli
