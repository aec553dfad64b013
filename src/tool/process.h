// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "tool/shown_stream.h"

namespace tarn::tool {

// A guarded process: what a command's driver gets from the process entry, and only from it, so
// that no command runs before the guard. It holds the command line and the ways out: standard
// output for programs (written as it is: JSON lines), standard output and standard error for
// people (every line through shown()), and the failure line.
class Process {
  public:
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The name the program was started under, and the words after it.
    std::string_view programName() const { return programName_; }
    std::span<const std::string> args() const { return args_; }

    // Standard output for programs: one-line JSON forms, written by the JSON writer.
    std::ostream& data();
    // Standard output for people: reports and listings of a rule.
    std::ostream& results() { return results_; }
    // Standard error for people: notices that are no failure.
    std::ostream& notices() { return notices_; }

    // A listing of the command's own options, asked for: written as it is; status 0.
    int showUsage(std::string_view listing, std::ostream& where);
    // A refused command line: its message, then the listing; status 2.
    int refuse(std::string_view message, std::string_view listing);
    // A failure: its message escaped (line feeds and tabs kept only for a multi-line message)
    // and a line feed, on standard error, after whatever standard output holds; status 1.
    int fail(const Error& error);

    // Standard output flushed: false when it could not be written.
    bool flushResults();

  private:
    Process(int argc, char** argv);
    friend int enterProcess(int argc, char** argv, int (*command)(Process&));

    std::string programName_;
    std::vector<std::string> args_;
    ShownStream results_;
    ShownStream notices_;
};

// The one way into every command of this project: guards the process (guardProcess) before
// anything else runs, turns memory that runs out anywhere into a message and status 1 after every
// destructor on the way has run (and wiped what it held), and returns the command's exit status
// for `main` to return.
int enterProcess(int argc, char** argv, int (*command)(Process&));

}  // namespace tarn::tool
