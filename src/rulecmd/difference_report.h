#pragma once

#include <ostream>

#include "rule/sender_diff.h"

namespace tarn::rulecmd {

// What a restore changes in the sender list: the addresses and the groups that come back and
// that go, each section only when it has something; one line saying so when nothing changes.
void writeSenderDifference(std::ostream& out, const rule::SenderDifference& difference);

}  // namespace tarn::rulecmd
