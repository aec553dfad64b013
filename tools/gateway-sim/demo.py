"""make demo: three runs of tarn-block against the gateway simulator.

Starts the simulator with a fresh certificate, writes a 0600 configuration into a temporary
folder, adds an e-mail address to the v3 rule 1, deletes it again, and adds an IP address with a
description to the legacy rule 2 (which warns that the description is ignored). Each command
line is printed with its output; the simulator is stopped and the folder removed at the end.

Usage: /usr/bin/python3 tools/gateway-sim/demo.py BINARY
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


def main(argv):
    if len(argv) != 2:
        raise SystemExit(__doc__.strip().splitlines()[-1])
    binary = argv[1]
    if not os.access(binary, os.X_OK):
        raise SystemExit("demo: %s is not an executable; build it first (make build)" % binary)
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
        return 1 if failed else 0
    finally:
        if simulator is not None:
            simulator.terminate()
            simulator.wait(timeout=10)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
