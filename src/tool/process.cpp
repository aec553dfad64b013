// SPDX-License-Identifier: Apache-2.0
#include "tool/process.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>

#include "tool/process_guard.h"
#include "tool/shown.h"

namespace tarn::tool {
namespace {

// A fixed text, written without allocating: there is no memory left to format one.
constexpr const char* kOutOfMemory = "не хватило памяти\n";

}  // namespace

Process::Process(int argc, char** argv)
    : programName_(argc > 0 && argv[0] != nullptr ? argv[0] : ""),
      results_(std::cout.rdbuf()),
      notices_(std::cerr.rdbuf()) {
    for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
    notices_.setf(std::ios::unitbuf);
}

std::ostream& Process::data() { return std::cout; }

int Process::showUsage(std::string_view listing, std::ostream& where) {
    where << listing << std::flush;
    return 0;
}

int Process::refuse(std::string_view message, std::string_view listing) {
    std::cerr << shown(message) << '\n' << listing << std::flush;
    return 2;
}

int Process::fail(const Error& error) {
    flushResults();
    std::cerr << shown(error.message, error.multiLine ? LineBreaks::Keep : LineBreaks::Escape)
              << '\n'
              << std::flush;
    return 1;
}

bool Process::flushResults() {
    results_.flush();
    std::cout.flush();
    return static_cast<bool>(results_) && static_cast<bool>(std::cout);
}

int enterProcess(int argc, char** argv, int (*command)(Process&)) {
    if (auto guarded = guardProcess(); !guarded) {
        std::fputs((shown(guarded.error().message) + "\n").c_str(), stderr);
        return 1;
    }
    // A closed pipe on standard output must show up as a write error, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    try {
        Process process(argc, argv);
        return command(process);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::fputs(kOutOfMemory, stderr);
        return 1;
    }
}

}  // namespace tarn::tool
