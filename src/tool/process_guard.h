// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "common/result.h"

namespace tarn::tool {

// Keeps the run's secrets inside the process, before any of them is read:
// - the process is not dumpable, so the kernel writes no core dump of it (also through a
//   core_pattern pipe, which ignores the core size) and processes of the same user cannot
//   attach to it or read its memory;
// - the core size is 0 (soft and hard), for a kernel set to dump non-dumpable processes too;
// - SSLKEYLOGFILE is removed from the environment, since libcurl would otherwise write the
//   TLS session keys to the file it names when its TLS library starts.
// A call that fails is an error: the tool promises that no secret reaches a disk, and these
// calls only fail where a sandbox forbids them, where the promise cannot be kept.
Status guardProcess();

}  // namespace tarn::tool
