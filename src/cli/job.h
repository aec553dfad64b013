#pragma once

#include <cstdint>
#include <string>

#include "rule/address.h"
#include "rule/edit_action.h"

namespace tarn::cli {

// One run's work, typed, as the option checks leave it.
struct Job {
    std::string configPath;
    int64_t id = 0;
    rule::EditAction action = rule::EditAction::Add;
    rule::Address address;  // --email when given, else --ip, exactly as typed
    std::string desc;
    std::string cacert;
    bool insecure = false;

    // Whether a description was given, whatever the action and the rule's layout.
    bool descFlag() const { return !desc.empty(); }
};

}  // namespace tarn::cli
