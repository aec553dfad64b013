// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <utility>

namespace bench {

// Keeps `value` alive until the process ends without ever destroying it, as the tool does with
// its documents: giving a large tree back piece by piece would add its own cost to the run.
template <class T>
T& keepUntilExit(T&& value) {
    return *new T(std::forward<T>(value));
}

}  // namespace bench
