// SPDX-License-Identifier: Apache-2.0
#pragma once

// What every candidate tree does with a get-rule answer, and the row that names one. A
// candidate takes the answer's text, reads it into its tree, puts its objects' members in
// ascending byte order with the later of repeated names kept (a tree that does so while it
// reads has nothing left to do here), adds one sender and writes the rule as compact text.

#include <time.h>

#include <expected>
#include <string>
#include <string_view>

namespace bench {

enum class Layout { V3, Legacy };

// The sender that every candidate adds: to the first group's "m" list of a v3 rule, as a new
// last entry of a legacy rule.
inline constexpr std::string_view kNewSender = "new-sender@example.net";
inline constexpr std::string_view kLegacyEmailType = "EMailMask";

struct Phases {
    double readMs = 0;
    double orderMs = 0;  // members sorted and repeated names dropped after reading
    double editMs = 0;
    double writeMs = 0;
};

// CPU time of the process (user and system, which holds its page faults): the machine may be
// shared, and a phase's wall time then counts other processes' turns as well.
class CpuClock {
  public:
    CpuClock() : last_(now()) {}

    // Milliseconds since the clock was made or last read.
    double lap() {
        const double at = now();
        const double took = at - last_;
        last_ = at;
        return took;
    }

  private:
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    double last_;
};

// The rule's text, or why the candidate could not make it. `text` is the answer's whole text
// with the NUL that std::string keeps after it; a candidate may parse it in place or write
// into its buffer. The rule's text stays where the candidate wrote it until the process ends,
// as a save's body would be sent from there.
using RunCandidate = std::expected<std::string_view, std::string> (*)(std::string text,
                                                                      Layout layout,
                                                                      Phases& phases);

struct Candidate {
    const char* name;
    const char* what;
    RunCandidate run;
};

}  // namespace bench
