// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>

#include "common/file_descriptor.h"
#include "common/result.h"
#include "rulecmd/guard_clock.h"

namespace tarn::rulecmd {

// SIGTERM and SIGINT for a run that goes on until it is stopped: the first asks it to stop once
// the step in progress (a save) is done, and cuts short any pause; a second ends the process at
// once with status 128 + the signal's number. One object per process: the handlers write to its
// pipe.
class StopSignals {
  public:
    static Result<std::unique_ptr<StopSignals>> install();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether a stop was asked.
    bool asked() const;

    // Waits `time`, or less when a stop is asked meanwhile; false when one was asked.
    bool pause(Milliseconds time);

  private:
    StopSignals(FileDescriptor readEnd, FileDescriptor writeEnd);

    FileDescriptor readEnd_;
    FileDescriptor writeEnd_;
};

}  // namespace tarn::rulecmd
