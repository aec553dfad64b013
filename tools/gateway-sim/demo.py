# SPDX-License-Identifier: Apache-2.0
"""make demo: three runs of tarn-block, then tarn-rule, against the gateway simulator.

Starts the simulator with a fresh certificate, writes a 0600 configuration into a temporary
folder, adds an e-mail address to the v3 rule 1, deletes it again, and adds an IP address with a
description to the legacy rule 2 (which warns that the description is ignored). Then tarn-rule
lists the v3 rule, checks an address that it lists (status 0) and one that it does not (status
3), blocks a small feed in one run, and then makes the group "Сканеры" equal to a list of its
own with one sync (an address added, the two that the apply put there taken out, one kept). Each
command line is printed with its output; the simulator is stopped and the folder removed at the
end.

Usage: /usr/bin/python3 tools/gateway-sim/demo.py TARN_BLOCK TARN_RULE
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
USER = "admin"
PASSWORD = "demo-password"
# A comment, an e-mail address, an IPv4 address, a network, and the e-mail address again.
FEED = """# wave of 16 December
wave@spam.example
192.0.2.44
198.51.100.0/24
wave@spam.example
"""
# What the group "Сканеры" of rule 1 should hold: an address it has, and a network it has not.
SCANNERS = """198.51.100.23
203.0.113.0/24
"""


def start_simulator(folder):
    simulator = subprocess.Popen(
        [
            sys.executable,
            str(HERE / "gatewaysim.py"),
            "--port", "0",
            "--cert-dir", str(folder / "certs"),
            "--user", "%s:%s" % (USER, PASSWORD),
        ],
        stdout=subprocess.PIPE,
        stdin=subprocess.DEVNULL,
        text=True,
    )
    line = simulator.stdout.readline()
    if not line.startswith("PORT "):
        simulator.kill()
        simulator.wait()
        raise SystemExit("demo: the gateway simulator did not start")
    return simulator, int(line.split()[1])


def write_config(folder, port):
    path = folder / "tarn.ini"
    text = "[tarn]\nhost = localhost:%d\nauth_type = local\n\n[local]\nusername = %s\npassword = %s\n" % (
        port,
        USER,
        PASSWORD,
    )
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as out:
        out.write(text)
    return path


def show(binary, args):
    """Prints the command line, runs it, prints what it wrote; returns its exit status."""
    print("$ " + shlex.join([binary, *args]), flush=True)
    done = subprocess.run([binary, *args], capture_output=True, stdin=subprocess.DEVNULL)
    sys.stdout.buffer.write(done.stdout + done.stderr)
    if done.returncode != 0:
        print("(exit status %d)" % done.returncode)
    print(flush=True)
    return done.returncode


def rule_runs(common, feed, scanners):
    """The tarn-rule command lines and the exit status each should give."""
    return [
        (["show", *common, "--id", "1"], 0),
        (["check", *common, "--id", "1", "--email", "spam@bad.example"], 0),
        (["check", *common, "--id", "1", "--ip", "203.0.113.7"], 3),
        (["apply", *common, "--id", "1", "--action", "add", "--file", str(feed)], 0),
        (["sync", *common, "--id", "1", "--desc", "Сканеры", "--file", str(scanners)], 0),
    ]


def write_feed(path, text):
    path.write_text(text)
    print("$ cat " + shlex.quote(str(path)))
    print(text, flush=True)


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    binary, rule_binary = argv[1], argv[2]
    for program in (binary, rule_binary):
        if not os.access(program, os.X_OK):
            raise SystemExit("demo: %s is not an executable; build it first (make build)" % program)
    folder = Path(tempfile.mkdtemp(prefix="tarn-demo-"))
    simulator = None
    try:
        simulator, port = start_simulator(folder)
        common = ["--config", str(write_config(folder, port)), "--cacert", str(folder / "certs" / "ca.pem")]
        print("Gateway simulator on https://localhost:%d (rule 1: v3, rule 2: legacy)\n" % port, flush=True)
        runs = [
            ["--id", "1", "--action", "add", "--email", "newsletter@spam.example"],
            ["--id", "1", "--action", "delete", "--email", "newsletter@spam.example"],
            ["--id", "2", "--action", "add", "--ip", "203.0.113.7", "--desc", "Сканеры"],
        ]
        failed = [args for args in runs if show(binary, common + args) != 0]
        feed, scanners = folder / "feed.txt", folder / "scanners.txt"
        write_feed(feed, FEED)
        write_feed(scanners, SCANNERS)
        runs = rule_runs(common, feed, scanners)
        failed += [args for args, status in runs if show(rule_binary, args) != status]
        return 1 if failed else 0
    finally:
        if simulator is not None:
            simulator.terminate()
            simulator.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
