# SPDX-License-Identifier: Apache-2.0
"""Runs a command under GNU time, for its wall time and its own peak resident set.

Linux carries a process's peak resident set over exec, so a child spawned by a benchmark that
holds a large rule would start at the benchmark's own peak. GNU time is a small process of its
own: the child it starts, and whose figure it reports, begins small.
"""

import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

TIME = "/usr/bin/time"


@dataclass
class Measured:
    wall: float  # seconds, GNU time's own start included
    peak_kib: int
    returncode: int
    stdout: bytes  # empty when it was not kept
    stderr: bytes


def run_measured(command, peak_file, keep_stdout=True):
    """Runs `command` with no input; `peak_file` is where GNU time writes the figure. A large
    output that is not needed goes to /dev/null with keep_stdout=False."""
    start = time.perf_counter()
    done = subprocess.run(
        [TIME, "-f", "%M", "-o", str(peak_file), *command],
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE if keep_stdout else subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )
    took = time.perf_counter() - start
    # A command ended by a signal has a line about it before the figure.
    peak = int(Path(peak_file).read_text().split()[-1])
    return Measured(took, peak, done.returncode, done.stdout or b"", done.stderr)
