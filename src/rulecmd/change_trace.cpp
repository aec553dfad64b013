// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/change_trace.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "common/quote.h"
#include "common/utf8.h"

namespace tarn::rulecmd {
namespace {

// The user database's entries are small; a larger one is taken as none.
constexpr size_t kMaxPasswdBuffer = 1 << 20;

// Writes a count as a bare number, such as " saves=2"; the name goes out as given, so it has to be
// a plain word from the code.
void appendCount(std::string& line, std::string_view name, size_t count) {
    line += ' ';
    line += name;
    line += '=';
    line += std::to_string(count);
}

void appendText(std::string& line, std::string_view name, std::string_view text) {
    line += ' ';
    line += name;
    line += '=';
    line += tracedText(text);
}

// The elements go out unescaped because TracedList::add already quoted them. For 12 addresses the
// list names 10 and the _rest field says 2; for none it writes [] and 0.
void appendList(std::string& line, std::string_view name, const TracedList& list) {
    line += ' ';
    line += name;
    line += "_first=[";
    for (size_t n = 0; n < list.named().size(); ++n) {
        if (n > 0) line += ',';
        line += list.named()[n];
    }
    line += ']';
    appendCount(line, std::string(name) + "_rest", list.count() - list.named().size());
}

}  // namespace

void TracedList::add(std::string_view address) {
    // The count grows on every call, while the old value decides whether the text is kept: calls
    // that find 0 to 9 keep it. So named_ never holds more than count_, and the subtraction in
    // appendList can't wrap.
    if (count_++ < kTracedAddresses) named_.push_back(tracedText(address));
}

std::string tracedText(std::string_view text) {
    constexpr std::string_view kCut = "…";
    std::string out = "\"";
    for (size_t pos = 0; pos < text.size();) {
        // Going one character at a time puts a cut between characters and never inside an escape,
        // since each piece is escaped whole. The loop needs a length of at least 1 to move on.
        const size_t length = decodeUtf8(text, pos).length;
        const std::string piece = quote(text.substr(pos, length));
        // Without the quotes that quote() put around the piece.
        const std::string_view escaped = std::string_view(piece).substr(1, piece.size() - 2);
        // The 1 keeps room for the closing quote, and out already holds the opening one. A text of
        // 198 plain ASCII characters therefore just fits into 200 bytes; the "…" comes after the
        // quote and outside this limit.
        if (out.size() + escaped.size() + 1 > kMaxTracedText) {
            out += '"';
            out += kCut;
            return out;
        }
        out += escaped;
        pos += length;
    }
    out += '"';
    return out;
}

std::string traceLine(const TraceOrigin& origin, const SaveRecord& record,
                      const ChangeSummary& change) {
    const bool failed = record.failedStep != nullptr;
    std::string line = failed ? "result=error step=" : "result=saved";
    if (failed) line += record.failedStep;
    line += " command=";
    line += origin.command;
    line += " rule=" + std::to_string(origin.id);
    // The unquoted number keeps a missing name apart from an account whose name is made of digits,
    // which would be written in quotes.
    if (origin.user.empty()) {
        line += " user=" + std::to_string(origin.uid);
    } else {
        appendText(line, "user", origin.user);
    }
    line += " uid=" + std::to_string(origin.uid);
    appendText(line, "host", origin.host);
    appendText(line, "account", origin.account);
    appendCount(line, "saves", static_cast<size_t>(record.saves));
    if (failed) return line;
    appendCount(line, "added", change.added.count());
    appendCount(line, "removed", change.removed.count());
    appendCount(line, "groups_removed", change.groupsRemoved);
    appendList(line, "added", change.added);
    appendList(line, "removed", change.removed);
    return line;
}

void fillUser(TraceOrigin& origin) {
    origin.uid = ::getuid();
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no size, and then 4096 bytes are the first try.
    std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096, '\0');
    while (true) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(origin.uid, &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means that the entry did not fit. From 4096 bytes, eight doublings reach
        // kMaxPasswdBuffer; an ERANGE at that size falls through and leaves the user without a
        // name.
        if (error == ERANGE && buffer.size() < kMaxPasswdBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A uid without an entry is no error for getpwuid_r: it returns 0 and a null result. The
        // name has to be copied here, because pw_name points into buffer, which is gone after the
        // return.
        if (error == 0 && found != nullptr && found->pw_name != nullptr)
            origin.user = found->pw_name;
        return;
    }
}

void writeTraceLine(const std::string& line, bool failed) {
    // Opened here and not before: a run that saves nothing opens no log at all.
    ::openlog("tarn-rule", LOG_PID, LOG_AUTHPRIV);
    ::syslog(failed ? LOG_WARNING : LOG_NOTICE, "%s", line.c_str());
    ::closelog();
}

}  // namespace tarn::rulecmd
