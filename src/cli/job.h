// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

#include "rule/address.h"
#include "rule/edit_action.h"
#include "tool/option_checks.h"

namespace tarn::cli {

// One run's work, typed, as the option checks leave it.
struct Job {
    tool::GatewayTarget target;
    rule::EditAction action = rule::EditAction::Add;
    rule::Address address;  // --email when given, else --ip, exactly as typed
    std::string desc;

    // Whether a description was given, whatever the action and the rule's layout.
    bool descFlag() const { return !desc.empty(); }
};

}  // namespace tarn::cli
