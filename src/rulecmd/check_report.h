// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <ostream>

#include "rule/address.h"
#include "rule/listed.h"

namespace tarn::rulecmd {

// Where the rule lists the address (sender elements numbered from 1, as the listing of `show`
// numbers them), the networks that hold it, and the entries that are it in another form (equal
// in value, not in bytes: rule::addressValue); "нет в правиле" when it is not listed exactly.
void writeCheckReport(std::ostream& out, const rule::Listing& listing);

// The same as one line of JSON: "address", "id", "kind" ("email" or "ip"), "layout", "listed",
// "places" (where it is listed: {"position", "desc"} for v3, the group's "d" or null;
// {"position", "type"} for legacy) and "networks" (the listed networks that hold an IP, each
// {"network", "position"} and "desc" or "type" as the places) and "equivalent" (the entries that
// are the address in another form, each {"value", "position"} and "desc" or "type" as the
// places), positions from 1.
void writeCheckJson(std::ostream& out, const rule::Address& address, int64_t id,
                    const rule::Listing& listing);

}  // namespace tarn::rulecmd
