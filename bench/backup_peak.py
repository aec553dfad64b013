# SPDX-License-Identifier: Apache-2.0
"""What --backup-dir costs a whole `tarn-rule apply` run on a large v3 rule served by the gateway
simulator (100,000 groups, 11 MB, a 10,000-address feed as bench/apply_feed.py makes them): the
run without a backup folder, with one, and, with --baseline, a build from before the backups,
taken in turn, each on a fresh rule (peak resident set and CPU time of each). The backup is
written from the tree as the fetch left it, a step at a time, so the run with it must not hold a
second copy of the rule: its peak resident set may exceed the run without by at most 1 MiB (exit
status 1 otherwise). The backup file is checked to be the rule as served.

usage: /usr/bin/python3 bench/backup_peak.py [--runs N] [--groups N] [--rule-binary PATH]
           [--baseline PATH]
"""

import argparse
import json
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

from apply_feed import RULE_ID, Bench, generated_rule, make_feed, rule_reply  # noqa: E402
from full_run import PASSWORD, USER, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from peak_run import TIME  # noqa: E402

MAX_EXTRA_KIB = 1024


def parse_args(argv):
    parser = argparse.ArgumentParser(description="peak resident set of apply with and without --backup-dir")
    parser.add_argument("--runs", type=int, default=7, help="runs of each contender, taken in turn")
    parser.add_argument("--groups", type=int, default=100_000, help="sender groups of the rule")
    parser.add_argument("--rule-binary", default=str(ROOT / "build" / "tarn-rule"))
    parser.add_argument("--baseline", help="a tarn-rule built before the backups, run without the option")
    return parser.parse_args(argv)


def measured(bench, command, figures):
    """Runs `command` under GNU time; returns (peak KiB, CPU seconds). The wall time would mostly
    show the guard's random settle time."""
    done = subprocess.run([TIME, "-f", "%M %U %S", "-o", str(figures), *command], stdin=subprocess.DEVNULL,
                          capture_output=True)
    if done.returncode != 0 or not bench.sim.wait_idle():
        raise SystemExit("backup_peak: %s failed (%d): %s" % (command[0], done.returncode, done.stderr.decode(errors="replace")))
    peak, user, system = figures.read_text().split()[-3:]
    return int(peak), float(user) + float(system)


def main(argv):
    args = parse_args(argv)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        rule = generated_rule(args.groups, 3)
        served = json.dumps(rule, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
        reply = rule_reply(rule)
        del rule
        feed_path = folder / "feed.txt"
        feed_path.write_text("".join(a + "\n" for a in make_feed(args.groups)))
        backups = folder / "backups"
        backups.mkdir(mode=0o700)
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            bench = Bench(sim, reply, folder)
            common = ["apply", "--config", str(write_config(folder, sim)), "--cacert", str(certs.ca), "--id", str(RULE_ID),
                      "--action", "add", "--file", str(feed_path), "--json"]
            contenders = {"without": [args.rule_binary, *common],
                          "--backup-dir": [args.rule_binary, *common, "--backup-dir", str(backups)]}
            if args.baseline:
                contenders["baseline"] = [args.baseline, *common]
            peaks = {name: [] for name in contenders}
            cpu = {name: [] for name in contenders}
            for _ in range(args.runs):
                for name, command in contenders.items():
                    bench.reset()
                    peak, seconds = measured(bench, command, folder / "figures")
                    peaks[name].append(peak)
                    cpu[name].append(seconds)
            files = sorted(backups.iterdir())
            if len(files) != args.runs or files[0].read_text() != served + "\n":
                raise SystemExit("backup_peak: %d backups for %d runs, or not the rule as served" % (len(files), args.runs))
        print("v3 rule of %.1f MB, %d groups; median of %d runs each, taken in turn" % (len(reply) / 1e6, args.groups, args.runs))
        for name in contenders:
            print("  %-13s CPU %7.1f ms  peak %6.1f MiB" % (name, statistics.median(cpu[name]) * 1000,
                                                           statistics.median(peaks[name]) / 1024))
        extra = statistics.median(peaks["--backup-dir"]) - statistics.median(peaks["without"])
        print("--backup-dir adds %.0f KiB to the peak (at most %d)" % (extra, MAX_EXTRA_KIB))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if extra > MAX_EXTRA_KIB else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
