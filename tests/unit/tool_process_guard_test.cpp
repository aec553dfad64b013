// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tool/process_guard.h"

namespace {

// What guardProcess() must leave behind; each failed check sets one bit of the exit status.
int guardedState() {
    rlimit core{};
    int failed = 0;
    if (::prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L) != 0) failed |= 1;
    if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
        failed |= 2;
    if (std::getenv("SSLKEYLOGFILE") != nullptr) failed |= 4;
    return failed;
}

// Run in a child, so that the test process itself stays dumpable for debuggers and reports.
TEST(ProcessGuard, LeavesNoCoreDumpAndNoKeyLog) {
    ASSERT_EQ(::setenv("SSLKEYLOGFILE", "/tmp/keys.log", 1), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool guarded = tarn::tool::guardProcess().has_value();
        ::_exit(guarded ? guardedState() : 8);
    }
    ::unsetenv("SSLKEYLOGFILE");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: still dumpable, 2: core size not 0, 4: SSLKEYLOGFILE kept, 8: guardProcess failed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The test process was not guarded: the checks above can fail.
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0L, 0L, 0L, 0L), 1);
}

}  // namespace
