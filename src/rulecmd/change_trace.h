// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::rulecmd {

// Each run that saves leaves one line in syslog, so that "who changed this rule, and when" has an
// answer. Every text in it comes from outside (the user database, the configuration, the rule
// and the feed) and is written quoted and escaped (quote()), so a field can neither hold a line
// feed or a control nor pass for another field.

// Addresses named in a line for each of the added and the removed; the rest are only counted.
inline constexpr size_t kTracedAddresses = 10;
// The most bytes that one text of the line takes as written, quotes and escapes included; a
// longer text is cut where a character begins and followed by "…".
inline constexpr size_t kMaxTracedText = 200;

// The added or the removed addresses of a change, as the line names them: every one counted, the
// first kTracedAddresses kept as written. It stays this small however large the change.
class TracedList {
  public:
    void add(std::string_view address);

    size_t count() const { return count_; }
    const std::vector<std::string>& named() const { return named_; }

  private:
    size_t count_ = 0;
    std::vector<std::string> named_;
};

// What one run, or one batch of a command that keeps running, changed in the rule.
struct ChangeSummary {
    TracedList added, removed;
    size_t groupsRemoved = 0;
};

// Who changed which rule, and through which subcommand.
struct TraceOrigin {
    uid_t uid = 0;
    std::string user;     // the name the user database gives the uid; empty when it has none
    std::string host;     // the gateway, as configured
    std::string account;  // the login's account, or the principal of a keytab login
    int64_t id = 0;
    std::string_view command;  // a static text
};

// How the saves of the run ended: the saves the gateway took, and the step of the failure that
// ended the run after a save was tried (null when the change held).
struct SaveRecord {
    int saves = 0;
    const char* failedStep = nullptr;
};

// `text` quoted and escaped as quote() writes it, cut to kMaxTracedText bytes and followed by
// "…" when it is longer.
std::string tracedText(std::string_view text);

// The line, without a line feed:
//   result=saved command=C rule=N user="U" uid=N host="H" account="A" saves=N added=N removed=N
//   groups_removed=N added_first=["a",…] added_rest=N removed_first=[…] removed_rest=N
// and for a run that failed after it tried to save, without the counts and lists:
//   result=error step=S command=C rule=N user="U" uid=N host="H" account="A" saves=N
// `user` is the uid unquoted when the user database has no name for it.
std::string traceLine(const TraceOrigin& origin, const SaveRecord& record,
                      const ChangeSummary& change);

// The user running the command: getuid() and its name from the user database.
void fillUser(TraceOrigin& origin);

// Sends the line to syslog as tarn-rule[PID], facility authpriv, level notice (warning for a
// failure). The log is opened for this line alone and closed after it.
void writeTraceLine(const std::string& line, bool failed);

}  // namespace tarn::rulecmd
