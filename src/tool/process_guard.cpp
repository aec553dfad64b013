// SPDX-License-Identifier: Apache-2.0
#include "tool/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "common/os_error.h"

namespace tarn::tool {
namespace {

// Applies three process-wide settings in order and stops at the first call that fails. failed()
// builds the error from errno, so it has to run straight after that call, before another can
// change errno.
Status failed(const std::string& what) {
    return makeError("не удалось " + what + ": " + osErrorReason(errno));
}

}  // namespace

Status guardProcess() {
    if (::prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) return failed("запретить дамп памяти");
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) return failed("запретить файл core");
    if (::unsetenv("SSLKEYLOGFILE") != 0) return failed("убрать SSLKEYLOGFILE из окружения");
    return {};
}

}  // namespace tarn::tool
