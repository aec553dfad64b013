#pragma once

#include <ostream>

#include "rule/listed.h"

namespace tarn::rulecmd {

// Where the rule lists the address (sender elements numbered from 1, as the listing of `show`
// numbers them) and the networks that hold it; "нет в правиле" when it is not listed.
void writeCheckReport(std::ostream& out, const rule::Listing& listing);

}  // namespace tarn::rulecmd
