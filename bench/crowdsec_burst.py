# SPDX-License-Identifier: Apache-2.0
"""A burst of CrowdSec decisions taken in by one running `tarn-rule crowdsec`, against the Debian
package's crowdsec run as a Local API alone and the gateway simulator serving a large v3 rule:

  idle        the component polling an unchanged Local API for --idle seconds: its CPU time and
              peak resident set over that time (the peak reset first through clear_refs)
  burst       --burst ban decisions imported at once (`cscli decisions import`): the saves they
              cost, the time from the end of their creation to the edit-rule request (up to one
              interval of it is where the poll falls) and to the batch's notice (the save looked
              at after the guard's settle time), the time from the batch's get-rule to its save,
              and the batch's CPU time and peak resident set
  tarn-block  one `tarn-block --action add` run of one address on the same rule, under GNU time
              (median of --runs), the yardstick of one save

Targets (exit status 1 when one is missed): the burst costs exactly one save, and its edit-rule
request comes within one interval plus one tarn-block run's time of the decisions' creation.

usage: /usr/bin/python3 bench/crowdsec_burst.py [--groups N] [--burst N] [--interval S]
           [--idle S] [--runs N] [--block PATH] [--rule-binary PATH]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from apply_feed import RULE_ID, generated_rule, rule_reply  # noqa: E402
from crowdsec_lapi import CROWDSEC, LocalApi  # noqa: E402
from full_run import PASSWORD, USER, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from peak_run import TIME, run_measured  # noqa: E402

EDIT_RULE = "/web/api/edit-rule"
GET_RULE = "/web/api/get-rule"


def parse_args(argv):
    parser = argparse.ArgumentParser(description="a burst of CrowdSec decisions into one tarn-rule crowdsec")
    parser.add_argument("--groups", type=int, default=100_000, help="sender groups of the rule")
    parser.add_argument("--burst", type=int, default=1_000, help="decisions created at once")
    parser.add_argument("--interval", type=int, default=10, help="the component's --interval")
    parser.add_argument("--idle", type=int, default=60, help="seconds of idle polling measured")
    parser.add_argument("--runs", type=int, default=5, help="tarn-block runs for the yardstick")
    parser.add_argument("--block", default=str(ROOT / "build" / "tarn-block"))
    parser.add_argument("--rule-binary", default=str(ROOT / "build" / "tarn-rule"))
    return parser.parse_args(argv)


def cpu_seconds(pid):
    """The process's CPU time so far, to the nanosecond: /proc/PID/stat counts in clock ticks of
    10 ms, more than a minute of idle polls takes."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
            total += int(stat.read().split()[0])
    return total / 1e9


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(next(line for line in status if line.startswith("VmHWM:")).split()[1])


def reset_peak(pid):
    with open("/proc/%d/clear_refs" % pid, "w") as refs:
        refs.write("5")


class Component:
    """The running component with its notices gathered, each with the time it came."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append((time.monotonic(), line.decode(errors="replace").rstrip("\n")))

    def wait_for(self, part, after=0, timeout=120):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for at, line in self.lines[after:]:
                if part in line:
                    return at, line
            if self.process.poll() is not None:
                raise SystemExit("crowdsec_burst: the component ended: %s" % self.lines)
            time.sleep(0.01)
        raise SystemExit("crowdsec_burst: no notice %r: %s" % (part, self.lines))

    def stop(self):
        self.process.terminate()
        self.process.wait(60)


def yardstick(sim, reply, folder, block_command, runs):
    """The median wall seconds and peak KiB of one tarn-block run on the rule."""
    walls, peaks = [], []
    for _ in range(runs):
        sim.rules = {RULE_ID: reply}
        done = run_measured(block_command, folder / "peak")
        if done.returncode != 0:
            raise SystemExit("crowdsec_burst: tarn-block failed: %s" % done.stderr.decode(errors="replace"))
        walls.append(done.wall)
        peaks.append(done.peak_kib)
    return statistics.median(walls), statistics.median(peaks)


def main(argv):
    args = parse_args(argv)
    for binary in (args.block, args.rule_binary):
        if not os.access(binary, os.X_OK):
            raise SystemExit("crowdsec_burst: %s is not an executable; build it first" % binary)
    if not os.path.exists(CROWDSEC) or not os.access(TIME, os.X_OK):
        raise SystemExit("crowdsec_burst: crowdsec or GNU time is missing (scripts/install-deps --test)")
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    lapi = None
    try:
        certs = make_certs(folder / "certs")
        reply = rule_reply(generated_rule(args.groups, 3))
        lapi = LocalApi(folder / "crowdsec")
        rows = ["duration,scope,type,value"] + [
            "4h,ip,ban,198.%d.%d.%d" % (18 + (n >> 16), (n >> 8) & 255, n & 255) for n in range(args.burst)
        ]
        (folder / "burst.csv").write_text("\n".join(rows) + "\n")
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            config = write_config(folder, sim)
            with open(config, "a") as out:
                out.write("[crowdsec]\nurl = %s\napi_key = %s\n" % (lapi.url, lapi.bouncer()))
            common = ["--config", str(config), "--cacert", str(certs.ca), "--id", str(RULE_ID)]
            block_run, block_peak = yardstick(sim, reply, folder, [args.block, *common, "--action", "add", "--email", "one@spam.example"], args.runs)

            sim.rules = {RULE_ID: reply}
            sim.saved.clear()
            saves_at, fetches_at = [], []

            def note(exchange):
                if exchange.target.startswith(EDIT_RULE):
                    saves_at.append(time.monotonic())
                elif exchange.target.startswith(GET_RULE):
                    fetches_at.append(time.monotonic())

            sim.before_request = note
            env_runtime = folder / "runtime"
            env_runtime.mkdir(mode=0o700)
            os.environ["XDG_RUNTIME_DIR"] = str(env_runtime)
            component = Component([args.rule_binary, "crowdsec", *common, "--interval", str(args.interval)])
            component.wait_for("начальное состояние")
            pid = component.process.pid

            reset_peak(pid)
            idle_cpu = cpu_seconds(pid)
            time.sleep(args.idle)
            idle_cpu = cpu_seconds(pid) - idle_cpu
            idle_peak = peak_kib(pid)

            reset_peak(pid)
            seen = len(component.lines)
            fetches_at.clear()
            batch_cpu = cpu_seconds(pid)
            lapi.cscli("decisions", "import", "-i", str(folder / "burst.csv"))
            created = time.monotonic()
            at, line = component.wait_for("изменения:", after=seen, timeout=args.interval * 3 + 120)
            batch_cpu = cpu_seconds(pid) - batch_cpu
            batch_peak = peak_kib(pid)
            component.stop()
            saves = len(saves_at)
            to_save = saves_at[0] - created if saves_at else float("nan")
            # The batch's first get-rule follows the poll that brought the burst at once.
            fetch_to_save = saves_at[0] - fetches_at[0] if saves_at and fetches_at else float("nan")
    finally:
        if lapi is not None:
            lapi.stop()
        shutil.rmtree(folder, ignore_errors=True)

    bound = args.interval + block_run
    print("v3 rule of %.1f MB (%d groups); a burst of %d ban decisions; --interval %d" % (len(reply) / 1e6, args.groups, args.burst, args.interval))
    print("  batch notice: %s" % line)
    print("  saves for the burst: %d (target 1)" % saves)
    print("  creation to edit-rule request: %.2f s (target at most %.2f = interval + one tarn-block run)" % (to_save, bound))
    print("  the batch's get-rule to its edit-rule request: %.2f s (the poll's phase is the rest)" % fetch_to_save)
    print("  creation to the batch's notice (after the guard's look): %.2f s" % (at - created))
    print("  one tarn-block run on the same rule: %.3f s, peak RSS %.1f MiB (median of %d)" % (block_run, block_peak / 1024, args.runs))
    print("  idle %d s: CPU %.3f s, peak RSS %.1f MiB" % (args.idle, idle_cpu, idle_peak / 1024))
    print("  burst batch: CPU %.3f s, peak RSS %.1f MiB" % (batch_cpu, batch_peak / 1024))
    missed = []
    if saves != 1:
        missed.append("one save")
    if not to_save <= bound:
        missed.append("time to the save")
    if missed:
        print("crowdsec_burst: missed: %s" % ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
