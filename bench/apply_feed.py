# SPDX-License-Identifier: Apache-2.0
"""Times a whole feed blocked in one `tarn-rule apply` run against `tarn-block` runs, side by side
in one run, on a large v3 rule served by the gateway simulator:

  apply        one `tarn-rule apply --action add` of a 10,000-address feed (half e-mail, half IP,
               a tenth already in the rule)
  tarn-block   one `tarn-block --action add` run of one address on the same rule

The two take turns, and before every run the simulator gets the rule back as it was, so each run
does the same work. Peak resident sets come from GNU time's small child: a child of this process
would start its peak at this process's own, which holds the rule several times over. Then a series
of single-address tarn-block runs shows what blocking the feed one run per address would cost.

Targets (exit status 1 when one is missed): the apply run takes at most 3 times the wall time and
1.5 times the peak resident set of one tarn-block run, and 10,000 tarn-block runs take at least
1,000 times as long as one apply run.

usage: /usr/bin/python3 bench/apply_feed.py [--runs N] [--singles N] [--groups N]
           [--block PATH] [--rule-binary PATH]
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

from full_run import PASSWORD, USER, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from peak_run import TIME, run_measured  # noqa: E402

RULE_ID = 1
FEED_SIZE = 10_000
MAX_WALL_RATIO = 3.0
MAX_PEAK_RATIO = 1.5
MIN_SERIES_RATIO = 1_000.0


def parse_args(argv):
    parser = argparse.ArgumentParser(description="tarn-rule apply of a feed against tarn-block runs")
    parser.add_argument("--runs", type=int, default=7, help="runs of each contender, taken in turn")
    parser.add_argument("--singles", type=int, default=50, help="single-address tarn-block runs in the series")
    parser.add_argument("--groups", type=int, default=100_000, help="sender groups of the rule")
    parser.add_argument("--emails-per-group", type=int, default=3)
    parser.add_argument("--block", default=str(ROOT / "build" / "tarn-block"))
    parser.add_argument("--rule-binary", default=str(ROOT / "build" / "tarn-rule"))
    return parser.parse_args(argv)


def group_email(group, n):
    return "s%d.%d@mail%d.example" % (group, n, group % 97)


def group_ip(group):
    return "10.%d.%d.%d" % (group >> 16 & 255, group >> 8 & 255, group & 255)


def generated_rule(groups, emails_per_group):
    """Sender groups with e-mail addresses, and every tenth group with an IP as well."""
    senders = []
    for g in range(groups):
        group = {"d": "group %d" % g, "m": [group_email(g, n) for n in range(emails_per_group)]}
        if g % 10 == 0:
            group["i"] = [group_ip(g)]
        senders.append(group)
    return {
        "id": RULE_ID,
        "name": "bench",
        "enabled": True,
        "belongingCriteria": {"sender": senders, "recipient": [{"d": "r", "m": ["*@corp.example"]}]},
    }


def make_feed(groups):
    """Half e-mail, half IP; every tenth address of each half is one the rule already lists."""
    emails, ips = [], []
    for n in range(FEED_SIZE // 2):
        if n % 10 == 0:
            g = n * 7 % groups
            emails.append(group_email(g, 0))
            ips.append(group_ip(g - g % 10))
        else:
            emails.append("wave%d@spam%d.example" % (n, n % 13))
            ips.append("203.%d.%d.%d" % (n >> 16 & 255, n >> 8 & 255, n & 255))
    feed = [a for pair in zip(emails, ips) for a in pair]
    if len(set(feed)) != FEED_SIZE:
        raise SystemExit("apply_feed: the generated feed repeats an address")
    return feed


def rule_reply(rule):
    """The get-rule answer, encoded once: the simulator serves bytes as they are."""
    document = {"success": True, "data": {"rule": rule, "editable": True}}
    return json.dumps(document, ensure_ascii=False, separators=(", ", ": ")).encode("utf-8")


class Bench:
    def __init__(self, sim, reply, folder):
        self.sim = sim
        self.reply = reply
        self.measured = folder / "peak"

    def reset(self):
        sim = self.sim
        sim.rules = {RULE_ID: self.reply}
        sim.saved.clear()
        sim.requests.clear()
        sim.sessions.clear()

    def run(self, command):
        """Runs `command` under GNU time; returns (wall seconds, peak KiB, standard output)."""
        done = run_measured(command, self.measured)
        if done.returncode != 0:
            raise SystemExit("apply_feed: %s failed (%d): %s" % (command[0], done.returncode, done.stderr.decode(errors="replace")))
        if not self.sim.wait_idle():
            raise SystemExit("apply_feed: a connection of %s stayed open" % command[0])
        return done.wall, done.peak_kib, done.stdout

    def senders(self):
        """The sender groups of the rule as the simulator holds it now."""
        rule = self.sim.rules[RULE_ID]
        if isinstance(rule, bytes):
            rule = json.loads(rule)["data"]["rule"]
        return rule["belongingCriteria"]["sender"]


def listed_addresses(senders):
    found = set()
    for group in senders:
        found.update(group.get("m", []))
        found.update(group.get("i", []))
    return found


def check_apply(bench, stdout, feed, present):
    """The one apply run saved once, and the rule now lists the whole feed."""
    report = json.loads(stdout)
    changed, unchanged = report["changed"], report["unchanged"]
    if set(unchanged) != present or len(changed) != len(feed) - len(present) or report["saved"] is not True:
        raise SystemExit("apply_feed: the apply report does not match the feed: %d changed, %d unchanged" % (len(changed), len(unchanged)))
    if len(bench.sim.saved) != 1:
        raise SystemExit("apply_feed: the apply run saved %d times, not once" % len(bench.sim.saved))
    missing = set(feed) - listed_addresses(bench.senders())
    if missing:
        raise SystemExit("apply_feed: %d addresses of the feed are not in the rule, e.g. %s" % (len(missing), sorted(missing)[0]))


def check_single(bench, address):
    if len(bench.sim.saved) != 1 or address not in listed_addresses(bench.senders()):
        raise SystemExit("apply_feed: the tarn-block run did not save %s" % address)


def side_by_side(bench, apply_command, block_command, runs):
    """The two contenders in turn, each on a fresh rule; returns name -> [(wall, peak), ...]."""
    results = {"apply": [], "tarn-block": []}
    for _ in range(runs):
        for name, command in (("apply", apply_command), ("tarn-block", block_command)):
            bench.reset()
            wall, peak, _ = bench.run(command)
            results[name].append((wall, peak))
    return results


def series(bench, block_base, feed, singles):
    """`singles` tarn-block runs, each adding the next new address of the feed to the rule as it
    was, so that every run costs the gateway what the first does; returns the mean wall seconds
    of a run. A rule that grew between runs would only make the series slower."""
    addresses = [a for a in feed if "@" in a][1 : singles + 1]
    walls = []
    for address in addresses:
        bench.reset()
        walls.append(bench.run(block_base + ["--email", address])[0])
        check_single(bench, address)
    return statistics.fmean(walls)


def median(results, name, index):
    return statistics.median(row[index] for row in results[name])


def report(results, runs, rule_bytes, mean_single, singles):
    """Prints the table and the ratios; returns the targets that were missed."""
    print("v3 rule of %.1f MB, feed of %d addresses; median of %d runs each, taken in turn" % (rule_bytes / 1e6, FEED_SIZE, runs))
    print("  %-10s %9s %9s %9s %9s" % ("", "wall ms", "min ms", "max ms", "peak MiB"))
    for name in results:
        walls = [row[0] for row in results[name]]
        print(
            "  %-10s %9.1f %9.1f %9.1f %9.1f"
            % (name, median(results, name, 0) * 1000, min(walls) * 1000, max(walls) * 1000, median(results, name, 1) / 1024)
        )
    wall_ratio = median(results, "apply", 0) / median(results, "tarn-block", 0)
    peak_ratio = median(results, "apply", 1) / median(results, "tarn-block", 1)
    series_ratio = mean_single * FEED_SIZE / median(results, "apply", 0)
    print("%d single-address tarn-block runs: %.1f ms a run" % (singles, mean_single * 1000))
    print("apply / tarn-block: wall %.2fx (target at most %.1f), peak %.2fx (target at most %.1f)" % (wall_ratio, MAX_WALL_RATIO, peak_ratio, MAX_PEAK_RATIO))
    print("%d tarn-block runs / apply: %.0fx (goal at least %.0f)" % (FEED_SIZE, series_ratio, MIN_SERIES_RATIO))
    missed = []
    if wall_ratio > MAX_WALL_RATIO:
        missed.append("wall ratio")
    if peak_ratio > MAX_PEAK_RATIO:
        missed.append("peak ratio")
    if series_ratio < MIN_SERIES_RATIO:
        missed.append("series ratio")
    return missed


def main(argv):
    args = parse_args(argv)
    for binary in (args.block, args.rule_binary):
        if not os.access(binary, os.X_OK):
            raise SystemExit("apply_feed: %s is not an executable; build it first" % binary)
    if not os.access(TIME, os.X_OK):
        raise SystemExit("apply_feed: GNU time (%s) is missing" % TIME)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        rule = generated_rule(args.groups, args.emails_per_group)
        reply = rule_reply(rule)
        feed = make_feed(args.groups)
        present = set(feed) & listed_addresses(rule["belongingCriteria"]["sender"])
        del rule
        feed_path = folder / "feed.txt"
        feed_path.write_text("".join(a + "\n" for a in feed))
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            bench = Bench(sim, reply, folder)
            common = ["--config", str(write_config(folder, sim)), "--cacert", str(certs.ca), "--id", str(RULE_ID), "--action", "add"]
            apply_command = [args.rule_binary, "apply", *common, "--file", str(feed_path), "--json"]
            one_address = "single@spam.example"
            block_command = [args.block, *common, "--email", one_address]

            # One checked run of each first; the timed runs repeat exactly this work.
            bench.reset()
            check_apply(bench, bench.run(apply_command)[2], feed, present)
            bench.reset()
            bench.run(block_command)
            check_single(bench, one_address)

            results = side_by_side(bench, apply_command, block_command, args.runs)
            mean_single = series(bench, [args.block, *common], feed, args.singles)
        missed = report(results, args.runs, len(reply), mean_single, args.singles)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if missed:
        print("apply_feed: missed: %s" % ", ".join(missed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
