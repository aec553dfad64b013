// SPDX-License-Identifier: Apache-2.0
#pragma once

// Runs one command as a child process and measures it: wall time, CPU time and its own peak
// resident set (wait4). A spawned child starts with its parent's peak resident set as its own,
// so the parent that calls this must stay small.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;  // user + system: the machine may be shared, which stretches wall time
    double peakRssMiB = 0;
};

inline double millis(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Standard output and standard error go to the files named (created or truncated).
inline ChildRun runChild(const std::vector<std::string>& command, const std::string& outPath,
                         const std::string& errPath) {
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), flags, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), flags, 0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (!started) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.wallMs = took.count();
    run.cpuMs = millis(usage.ru_utime) + millis(usage.ru_stime);
    run.peakRssMiB = usage.ru_maxrss / 1024.0;
    return run;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
