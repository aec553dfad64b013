// SPDX-License-Identifier: Apache-2.0
#include "rulecmd/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "common/os_error.h"

namespace tarn::rulecmd {
namespace {

// Turns stop signals into a counter that the run polls and a byte in a pipe that wakes a pause.
// The handler can reach neither an object nor a lock, so its state is these two atomics. install()
// makes the pipe, publishes its write end and sets the handlers, and the destructor undoes this in
// reverse.
std::atomic<int> gSignals{0};
std::atomic<int> gWakeFd{-1};

constexpr int kStopSignals[] = {SIGTERM, SIGINT};

extern "C" void onStopSignal(int number) {
    // fetch_add returns the earlier count, so the second signal exits here, with 143 for SIGTERM
    // or 130 for SIGINT; _exit, unlike exit, may be called in a handler.
    if (gSignals.fetch_add(1) > 0) ::_exit(128 + number);
    const int fd = gWakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
}

Status setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The calls that a signal interrupts (libcurl's, the lock's) go on: the stop is looked at
    // between the steps.
    action.sa_flags = SA_RESTART;
    for (int number : kStopSignals)
        if (::sigaction(number, &action, nullptr) != 0)
            return makeError(osErrorText("sigaction", "SIGTERM/SIGINT", errno));
    return {};
}

}  // namespace

StopSignals::StopSignals(FileDescriptor readEnd, FileDescriptor writeEnd)
    : readEnd_(std::move(readEnd)), writeEnd_(std::move(writeEnd)) {}

Result<std::unique_ptr<StopSignals>> StopSignals::install() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return makeError(osErrorText("pipe2", "", errno));
    std::unique_ptr<StopSignals> signals(
        new StopSignals(FileDescriptor(ends[0]), FileDescriptor(ends[1])));
    // Both are set before the handlers, so the first signal finds a zero count and an open pipe.
    // If setting a handler fails, the destructor of `signals` restores the defaults.
    gSignals = 0;
    gWakeFd = signals->writeEnd_.get();
    if (auto set = setHandler(onStopSignal); !set) return std::unexpected(set.error());
    return signals;
}

StopSignals::~StopSignals() {
    // The handlers go first, while the pipe is still open; the descriptors close after this body.
    [[maybe_unused]] const auto reset = setHandler(SIG_DFL);
    gWakeFd = -1;
}

bool StopSignals::asked() const { return gSignals.load() > 0; }

bool StopSignals::pause(Milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (!asked()) {
        const auto left =
            std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        // The byte is not read back, so a signal between the check of asked() and this poll still
        // wakes it at once. Waits over 60 seconds are split, and the loop works out the rest anew.
        pollfd wake{readEnd_.get(), POLLIN, 0};
        ::poll(&wake, 1, static_cast<int>(std::min<int64_t>(left.count(), 60'000)));
    }
    return false;
}

}  // namespace tarn::rulecmd
