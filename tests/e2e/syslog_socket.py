# SPDX-License-Identifier: Apache-2.0
"""A test syslog socket: a datagram socket that a run sees as /dev/log inside a private mount
namespace of its own, and the lines that glibc's syslog(3) sent to it."""

import os
import re
import socket
import subprocess
from typing import NamedTuple

import e2e_support
from e2e_support import Run, sanitizer_env

# Where and how the lines of tarn-rule come: facility authpriv, level notice or warning.
AUTHPRIV = 10
NOTICE, WARNING = 5, 4

# The run's /dev: a tmpfs in the run's own mount namespace, so nothing changes outside it, with
# the devices a run may open bound in from the real /dev and the test's socket bound as /dev/log.
# /dev/log does not exist on the host, and /dev cannot take a new file without changing the real
# one, hence the tmpfs over it.
NAMESPACE_SCRIPT = r"""
set -e
top=$1; shift
mount --bind /dev "$top/real-dev"
mount -t tmpfs -o mode=0755,size=64k tarn-test-dev /dev
for name in null zero full random urandom tty; do
    : > "/dev/$name"
    mount --bind "$top/real-dev/$name" "/dev/$name"
done
ln -s /proc/self/fd /dev/fd
: > /dev/log
mount --bind "$top/log.sock" /dev/log
exec "$@"
"""


def namespace_usable():
    try:
        return subprocess.run(["unshare", "--mount", "true"], capture_output=True, timeout=30).returncode == 0
    except OSError:
        return False


class Syslog:
    """A datagram socket standing in for /dev/log, and the runs that write to it."""

    def __init__(self, top):
        self.top = top
        os.mkdir(os.path.join(top, "real-dev"))
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(os.path.join(top, "log.sock"))
        self.socket.setblocking(False)

    def run(self, argv, env, input=None):
        """Runs argv with the socket as its /dev/log; returns the Run and the tool's pid."""
        tool = subprocess.Popen(["unshare", "--mount", "sh", "-c", NAMESPACE_SCRIPT, "sh", self.top, *argv],
                                stdin=subprocess.PIPE if input is not None else subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=sanitizer_env(env))
        out, err = tool.communicate(input=input, timeout=120)
        run = Run(tool.returncode, out, err)
        e2e_support.RUNS.append(run)
        return run, tool.pid

    def datagrams(self):
        found = []
        while True:
            try:
                found.append(self.socket.recv(1 << 20))
            except BlockingIOError:
                return found

    def close(self):
        self.socket.close()


class Line(NamedTuple):
    facility: int
    level: int
    pid: int
    fields: dict
    text: str


# glibc's syslog(3): <PRI>Mmm dd hh:mm:ss IDENT[PID]: MESSAGE
DATAGRAM = re.compile(r"<(\d+)>[A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d tarn-rule\[(\d+)\]: (.*)", re.S)
FIELD = re.compile(r' (\w+)=("(?:[^"\\]|\\.)*"|\[(?:"(?:[^"\\]|\\.)*",?)*\]|[^ ]+)')


def parse(datagram):
    text = datagram.decode()
    match = DATAGRAM.fullmatch(text)
    assert match, text
    message = match.group(3)
    assert "\n" not in message and "\r" not in message, message
    fields = dict(FIELD.findall(" " + message))
    assert " ".join("%s=%s" % pair for pair in fields.items()) == message, message
    priority = int(match.group(1))
    return Line(priority >> 3, priority & 7, int(match.group(2)), fields, message)
