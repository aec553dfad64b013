# SPDX-License-Identifier: Apache-2.0
"""Times `tarn-rule apply --action add` of feeds from 100 to a million addresses into one large v3
rule served by the gateway simulator, for two builds of the tool side by side in one run, and the
100-address apply against one `tarn-block` run on the same rule:

  feeds        100, 10k, 100k, 300k, 600k and 1M addresses (--sizes): every tenth one an e-mail
               address the rule already lists, the others new, alternately e-mail and IP
  builds       --rule-binary (the one measured) and --baseline (the one it is weighed against)
  tarn-block   one run adding one address (--block), the yardstick of the 100-address apply

The contenders take turns in rounds: in each round every build on every feed, and tarn-block after
the 100-address runs, so a machine shared with other work slows them alike; feeds of up to 10,000
addresses, whose runs differ by little, are in more rounds (--small-runs) than the larger ones
(--runs). Before every run the simulator gets the rule back as it was, so each run does the same
work: one fetch, one save, and the guard's fetch of the saved rule. The figures are the CPU time of
the tool's process (user + system, from the operating system's accounting of the reaped child)
and its wall time, which also holds the simulator's own work on the rule each way. First, one run
of each build on each feed is checked: one save, the report naming the feed's addresses as
changed and unchanged, the saved rule listing the whole feed, and both builds saving the same body
and printing the same report; and one tarn-block run saves its address.

Targets (exit status 1 when one is missed): the 1M-address apply takes at most 0.5 times the
baseline's CPU time; the CPU time per address of the feed (a run's CPU less that of the
100-address run of its round, over the addresses beyond those 100) stays within 1.5 times from 10k
to 1M; the 100-address apply takes at most 1.5 times the CPU time of one tarn-block run. Ratios are
taken round by round, and their median is shown. Without --baseline the first target is left out.

usage: /usr/bin/python3 bench/apply_scaling.py [--runs N] [--small-runs N] [--sizes N,N,...]
           [--groups N] [--emails-per-group N] [--rule-binary PATH] [--baseline PATH]
           [--block PATH]
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

from apply_feed import RULE_ID, generated_rule, group_email, listed_addresses, rule_reply  # noqa: E402
from full_run import PASSWORD, USER, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402

SIZES = (100, 10_000, 100_000, 300_000, 600_000, 1_000_000)
SMALL = 100
CHEAP = 10_000  # feeds up to this size get --small-runs runs
BLOCKED = "single@spam.example"  # the address of the tarn-block runs
MAX_LARGE_RATIO = 0.5
MAX_PER_ADDRESS_SPREAD = 1.5
MAX_SMALL_RATIO = 1.5
MAX_POSTED_BODY = 256 * 1024 * 1024


def parse_args(argv):
    parser = argparse.ArgumentParser(description="tarn-rule apply of growing feeds, two builds side by side")
    parser.add_argument("--runs", type=int, default=5, help="runs of each build on each feed above 10,000 addresses")
    parser.add_argument("--small-runs", type=int, default=61, help="runs on the feeds of up to 10,000 addresses, and of tarn-block")
    parser.add_argument("--sizes", default=",".join(str(n) for n in SIZES), help="feed sizes, comma-separated")
    parser.add_argument("--groups", type=int, default=100_000, help="sender groups of the rule")
    parser.add_argument("--emails-per-group", type=int, default=3)
    parser.add_argument("--rule-binary", default=str(ROOT / "build" / "tarn-rule"))
    parser.add_argument("--baseline", help="the tarn-rule build to weigh --rule-binary against")
    parser.add_argument("--block", default=str(ROOT / "build" / "tarn-block"))
    return parser.parse_args(argv)


def new_email(n):
    return "wave%d@spam%d.example" % (n, n % 13)


def new_ip(n):
    return "100.%d.%d.%d" % (n >> 16 & 255, n >> 8 & 255, n & 255)


def make_feed(size, groups, emails_per_group):
    """Every tenth address one the rule lists (a different one each time), the rest new."""
    if size // 10 >= groups * emails_per_group or size >= 1 << 24:
        raise SystemExit("apply_scaling: a feed of %d addresses does not fit this rule's generator" % size)
    feed = []
    for n in range(size):
        if n % 10 == 0:
            listed = n // 10
            feed.append(group_email(listed % groups, listed // groups))
        else:
            feed.append(new_ip(n) if n % 2 else new_email(n))
    return feed


class Bench:
    def __init__(self, sim, reply, folder):
        self.sim = sim
        self.reply = reply
        self.out = folder / "out"
        self.err = folder / "err"

    def reset(self):
        sim = self.sim
        sim.rules = {RULE_ID: self.reply}
        sim.saved.clear()
        sim.requests.clear()
        sim.sessions.clear()

    def run(self, command):
        """Runs `command` on the rule as it was; returns (wall s, CPU s, standard output)."""
        self.reset()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if done.returncode != 0:
            raise SystemExit("apply_scaling: %s failed (%d): %s" % (command[0], done.returncode, self.err.read_text(errors="replace")[:2000]))
        if not self.sim.wait_idle():
            raise SystemExit("apply_scaling: a connection of %s stayed open" % command[0])
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        return wall, cpu, self.out.read_bytes()


def check_apply(bench, stdout, feed, present):
    """One save, the report matching the feed, and the saved rule listing the whole feed."""
    report = json.loads(stdout)
    if set(report["unchanged"]) != present or len(report["changed"]) != len(feed) - len(present) or report["saved"] is not True:
        raise SystemExit("apply_scaling: the report of %d addresses does not match the feed" % len(feed))
    if len(bench.sim.saved) != 1:
        raise SystemExit("apply_scaling: the apply run saved %d times, not once" % len(bench.sim.saved))
    rule = bench.sim.rules[RULE_ID]
    missing = set(feed) - listed_addresses(rule["belongingCriteria"]["sender"])
    if missing:
        raise SystemExit("apply_scaling: %d addresses of the feed are not in the rule" % len(missing))
    return bytes(bench.sim.saved[0])


def check_block(bench):
    rule = bench.sim.rules[RULE_ID]
    if len(bench.sim.saved) != 1 or BLOCKED not in listed_addresses(rule["belongingCriteria"]["sender"]):
        raise SystemExit("apply_scaling: the tarn-block run did not save %s" % BLOCKED)


def check_builds(bench, builds, feeds, present):
    """One checked run of each build on each feed; the builds must save and report alike."""
    for size, command_of in feeds.items():
        checked = set()
        for build in builds:
            _, _, stdout = bench.run(command_of(build))
            checked.add((stdout, check_apply(bench, stdout, command_of.feed, present[size])))
        if len(checked) != 1:
            raise SystemExit("apply_scaling: the builds differ in report or saved rule on %d addresses" % size)


def rounds(bench, builds, feeds, block_command, runs, small_runs):
    """Rounds of every contender in turn: each build on each feed, and one tarn-block run after
    the 100-address ones. Feeds of up to CHEAP addresses are in the first `small_runs` rounds,
    the larger ones in the first `runs`. Returns {(contender, size): {round: (wall, cpu)}}."""
    results = {}
    for r in range(max(runs, small_runs)):
        for size, command_of in feeds.items():
            if r >= (small_runs if size <= CHEAP else runs):
                continue
            for build in builds:
                results.setdefault((build, size), {})[r] = bench.run(command_of(build))[:2]
            if size == SMALL:
                results.setdefault(("tarn-block", SMALL), {})[r] = bench.run(block_command)[:2]
    return results


def paired(a, b, figure):
    """figure(a's row, b's row) for each round that both were in; their median."""
    return statistics.median(figure(a[r], b[r]) for r in a if r in b)


def per_address(results, build, size):
    """CPU seconds per address beyond those of the 100-address run of the same round."""
    return paired(results[(build, size)], results[(build, SMALL)], lambda big, small: (big[1] - small[1]) / (size - SMALL))


def report(results, builds, sizes, rule_bytes):
    """Prints the table and the ratios; returns the targets that were missed."""
    print("v3 rule of %.1f MB; tarn-rule apply --action add; medians, every contender in turn in each round" % (rule_bytes / 1e6))
    print("  %-9s %-10s %5s %10s %10s %14s" % ("addresses", "", "runs", "wall ms", "CPU ms", "CPU us/addr"))
    for size in sizes:
        for name in (*builds, "tarn-block"):
            rows = results.get((name, size))
            if rows is None:
                continue
            cost = "%14.3f" % (per_address(results, name, size) * 1e6) if size > SMALL and name != "tarn-block" else "%14s" % "-"
            walls, cpus = [row[0] for row in rows.values()], [row[1] for row in rows.values()]
            label = "%d" % size if name != "tarn-block" else "1 (block)"
            print("  %-9s %-10s %5d %10.1f %10.1f %s" % (label, name, len(rows), statistics.median(walls) * 1000, statistics.median(cpus) * 1000, cost))
    missed = []
    largest = max(sizes)
    if "baseline" in builds:
        ratio = paired(results[("measured", largest)], results[("baseline", largest)], lambda new, old: new[1] / old[1])
        print("CPU of %d addresses, measured / baseline: %.2fx (target at most %.1f)" % (largest, ratio, MAX_LARGE_RATIO))
        if ratio > MAX_LARGE_RATIO:
            missed.append("%d-address CPU ratio" % largest)
    costs = [per_address(results, "measured", size) for size in sizes if size >= 10_000]
    if costs:
        spread = max(costs) / min(costs)
        print("CPU per address from 10k to %d, largest / smallest: %.2fx (target at most %.1f)" % (largest, spread, MAX_PER_ADDRESS_SPREAD))
        if spread > MAX_PER_ADDRESS_SPREAD:
            missed.append("CPU per address")
    apply, block = results[("measured", SMALL)], results[("tarn-block", SMALL)]
    wall = paired(apply, block, lambda a, b: a[0] / b[0])
    cpu = paired(apply, block, lambda a, b: a[1] / b[1])
    print("%d-address apply / one tarn-block run, pair by pair: wall %.2fx, CPU %.2fx (target: CPU at most %.1f)" % (SMALL, wall, cpu, MAX_SMALL_RATIO))
    if cpu > MAX_SMALL_RATIO:
        missed.append("%d-address CPU ratio" % SMALL)
    return missed


class FeedCommand:
    """The apply command of one feed file, for either build."""

    def __init__(self, binaries, common, path, feed):
        self.binaries = binaries
        self.common = common
        self.path = path
        self.feed = feed

    def __call__(self, build):
        return [self.binaries[build], "apply", *self.common, "--file", str(self.path), "--json"]


def main(argv):
    args = parse_args(argv)
    sizes = sorted({SMALL, *(int(size) for size in args.sizes.split(","))})
    binaries = {"measured": args.rule_binary}
    if args.baseline:
        binaries["baseline"] = args.baseline
    for binary in (*binaries.values(), args.block):
        if not os.access(binary, os.X_OK):
            raise SystemExit("apply_scaling: %s is not an executable; build it first" % binary)
    builds = tuple(binaries)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        rule = generated_rule(args.groups, args.emails_per_group)
        reply = rule_reply(rule)
        in_rule = listed_addresses(rule["belongingCriteria"]["sender"])
        del rule
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            # A rule with a million new addresses is posted back at about 40 MB.
            sim.max_request_body = MAX_POSTED_BODY
            bench = Bench(sim, reply, folder)
            common = ["--config", str(write_config(folder, sim)), "--cacert", str(certs.ca), "--id", str(RULE_ID), "--action", "add"]
            feeds, present = {}, {}
            for size in sizes:
                feed = make_feed(size, args.groups, args.emails_per_group)
                path = folder / ("feed-%d.txt" % size)
                path.write_text("".join(a + "\n" for a in feed))
                feeds[size] = FeedCommand(binaries, common, path, feed)
                present[size] = set(feed) & in_rule
            check_builds(bench, builds, feeds, present)
            block_command = [args.block, *common, "--email", BLOCKED]
            bench.run(block_command)
            check_block(bench)
            results = rounds(bench, builds, feeds, block_command, args.runs, args.small_runs)
        missed = report(results, builds, sizes, len(reply))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if missed:
        print("apply_scaling: missed: %s" % ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
