# SPDX-License-Identifier: Apache-2.0
"""Times a whole add run on a large rule against the wire and against jq, side by side in one run:

  tarn-block   one add run with a local login (get-auth-info, user-login, get-rule, edit-rule)
  bare curl    one curl process that makes the same four requests on one connection and posts
               back the bytes the tool posted: what the wire alone costs
  jq           `jq -c -S .` alone on the get-rule answer, read from a file

Two rules are served: a v3 rule of sender groups of e-mail addresses, and a legacy rule of typed
entries. The three contenders take turns, so a machine shared with other work stretches each of
them alike. The simulator serves each rule as bytes rendered once and keeps the posted bodies
unread, so that its own JSON work does not stand in the figures; the saved rule is checked after
the timed runs. Then a hostile get-rule answer of empty objects shows the tool's peak resident
set and exit status on it.

Figures only: the targets are printed next to them, and the exit status does not depend on them.
Peak resident sets come from GNU time (peak_run.py).

usage: /usr/bin/python3 bench/large_rule.py [--runs N] [--groups N] [--per-group N]
           [--entries N] [--hostile-mib N] [--binary PATH]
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

from full_run import EMAIL, PASSWORD, RULE_ID, USER, floor_command, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from peak_run import TIME, run_measured  # noqa: E402

MIB = 1024 * 1024
# Targets of the large-rule work, printed beside the figures.
MAX_FLOOR_RATIO = 2.0
MIN_JQ_RATIO = 6.0
MAX_JQ_RSS_RATIO = 0.5
MAX_HOSTILE_PEAK_MIB = 1024


def parse_args(argv):
    parser = argparse.ArgumentParser(description="large-rule add run: tarn-block against bare curl and jq")
    parser.add_argument("--runs", type=int, default=5, help="runs of each contender, taken in turn")
    parser.add_argument("--groups", type=int, default=100_000, help="sender groups of the v3 rule")
    parser.add_argument("--per-group", type=int, default=10, help="e-mail addresses in each group")
    parser.add_argument("--entries", type=int, default=250_000, help="sender entries of the legacy rule")
    parser.add_argument("--hostile-mib", type=int, default=64, help="size of the hostile answer (0: none)")
    parser.add_argument("--binary", default=str(ROOT / "build" / "tarn-block"))
    return parser.parse_args(argv)


def base36(n):
    digits = "0123456789abcdefghijklmnopqrstuvwxyz"
    text = ""
    while True:
        n, digit = divmod(n, 36)
        text = digits[digit] + text
        if n == 0:
            return text


def address(n):
    """A short distinct address for each number, so that the rule's size is in its structure."""
    return base36(n) + "@x.ru"


def v3_rule(groups, per_group):
    senders = [{"d": "g" + base36(g), "m": [address(g * per_group + k) for k in range(per_group)]} for g in range(groups)]
    return {"id": RULE_ID, "name": "bench", "enabled": True, "belongingCriteria": {"sender": senders, "recipient": [{"d": "r", "m": ["*@corp.example"]}]}}


def legacy_rule(entries):
    # The recipient entries' "type" member is what marks the legacy layout.
    senders = [{"type": "EMailMask", "value": address(n)} for n in range(entries)]
    recipients = [{"type": "EMailMask", "value": "*@corp.example"}]
    return {"id": RULE_ID, "name": "bench", "enabled": True, "belongingCriteria": {"sender": senders, "recipient": recipients}}


def rendered_answer(rule):
    """The get-rule answer as the simulator sends it, rendered once."""
    document = {"success": True, "data": {"rule": rule, "editable": True}}
    return json.dumps(document, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def hostile_answer(mib):
    """A get-rule answer of `mib` MiB that is almost all empty objects: the most values per byte."""
    head, tail = b'{"success":true,"data":{"rule":{"x":[', b"{}]}}}"
    count = (mib * MIB - len(head) - len(tail)) // 3
    return head + b"{}," * count + tail


def listed(rule):
    """Every address of the rule's senders, in either layout."""
    found = []
    for entry in rule["belongingCriteria"]["sender"]:
        if "value" in entry:
            found.append(entry["value"])
        else:
            found.extend(entry.get("m", []))
    return found


def without_senders(rule):
    return {**rule, "belongingCriteria": {k: v for k, v in rule["belongingCriteria"].items() if k != "sender"}}


def check_saved(posted, served):
    """The save holds the served rule with EMAIL added and nothing lost or changed beside it."""
    document = json.loads(posted)
    rule, original = document["rule"], json.loads(served)["data"]["rule"]
    before, after = listed(original), listed(rule)
    if sorted(after) != sorted(before + [EMAIL]):
        raise SystemExit("large_rule: the saved rule lists %d addresses, not the %d served and %s" % (len(after), len(before), EMAIL))
    if document["id"] != RULE_ID or without_senders(rule) != without_senders(original):
        raise SystemExit("large_rule: the saved rule differs from the served one beyond its senders")
    return len(before)


class Bench:
    """The simulator, the get-rule answer it serves and the tool's add run."""

    def __init__(self, sim, folder, tool):
        self.sim = sim
        self.peak_file = folder / "peak"
        self.tool = tool
        self.answer = b""

    def reset(self):
        sim = self.sim
        sim.rules = {RULE_ID: self.answer}
        sim.saved.clear()
        sim.requests.clear()
        sim.sessions.clear()

    def run(self, command, keep_stdout=True):
        """One run on the served rule as it was; returns its Measured figures."""
        self.reset()
        done = run_measured(command, self.peak_file, keep_stdout)
        if not self.sim.wait_idle():
            raise SystemExit("large_rule: a connection of %s stayed open" % command[0])
        return done

    def saved_once(self):
        if len(self.sim.saved) != 1:
            raise SystemExit("large_rule: %d edit-rule requests were saved, not 1" % len(self.sim.saved))
        return self.sim.saved[0]


def succeeded(done, command):
    if done.returncode != 0:
        raise SystemExit("large_rule: %s failed (%d): %s" % (command[0], done.returncode, (done.stdout + done.stderr).decode(errors="replace")[:500]))
    return done


def contenders(bench, certs, rule_file, folder):
    """(name, run) pairs; a run returns its Measured figures. The first tool run is untimed: the
    bare curl run replays the login and edit-rule bodies it sent."""
    sim, tool = bench.sim, bench.tool
    succeeded(bench.run(tool), tool)
    login_body = sim.requests_to("/web/api/user-login")[0]["body"]
    posted = bench.saved_once()
    floor = floor_command(sim, certs.ca, folder, login_body, posted)
    jq = ["jq", "-c", "-S", ".", str(rule_file)]

    def same_save(done):
        if bench.saved_once() != posted:
            raise SystemExit("large_rule: a run saved other bytes than the first tarn-block run")
        return done

    def run_floor():
        # The floor cannot read the rotating token between its transfers.
        sim.check_token = False
        try:
            return same_save(succeeded(bench.run(floor), floor))
        finally:
            sim.check_token = True

    runs = [
        ("tarn-block", lambda: same_save(succeeded(bench.run(tool), tool))),
        ("bare curl", run_floor),
        ("jq", lambda: succeeded(bench.run(jq, keep_stdout=False), jq)),
    ]
    return runs, posted


def measure(runs, count):
    """The contenders in turn `count` times; returns name -> [Measured, ...]."""
    results = {name: [] for name, _ in runs}
    for _ in range(count):
        for name, go in runs:
            results[name].append(go())
    return results


def summary(results, name):
    """Median wall milliseconds and the highest peak MiB of the runs."""
    rows = results[name]
    return statistics.median(r.wall for r in rows) * 1000, max(r.peak_kib for r in rows) / 1024


def report(title, results):
    print(title)
    print("  %-10s %9s %9s %9s %10s" % ("", "wall ms", "min ms", "max ms", "peak MiB"))
    for name, rows in results.items():
        wall, peak = summary(results, name)
        walls = [r.wall * 1000 for r in rows]
        print("  %-10s %9.1f %9.1f %9.1f %10.1f" % (name, wall, min(walls), max(walls), peak))
    tool_wall, tool_peak = summary(results, "tarn-block")
    floor_wall, _ = summary(results, "bare curl")
    jq_wall, jq_peak = summary(results, "jq")
    print("  tarn-block / bare curl wall: %.2f (target at most %.1f)" % (tool_wall / floor_wall, MAX_FLOOR_RATIO))
    print("  jq / tarn-block wall:        %.2f (target at least %.1f)" % (jq_wall / tool_wall, MIN_JQ_RATIO))
    print("  tarn-block RSS / jq RSS:     %.2f (target at most %.1f)" % (tool_peak / jq_peak, MAX_JQ_RSS_RATIO))


def round_of(bench, certs, folder, name, rule, runs):
    """Serves `rule`, times the three contenders on it, checks the save and prints the figures."""
    bench.answer = rendered_answer(rule)
    del rule
    rule_file = folder / "rule.json"
    rule_file.write_bytes(bench.answer)
    plays, posted = contenders(bench, certs, rule_file, folder)
    results = measure(plays, runs)
    addresses = check_saved(posted, bench.answer)
    title = "%s rule, %d addresses, %.1f MB as served; median of %d runs each, taken in turn" % (name, addresses, len(bench.answer) / 1e6, runs)
    report(title, results)


def hostile_round(bench, mib):
    bench.answer = hostile_answer(mib)
    done = bench.run(bench.tool)
    print("hostile get-rule answer of %d MiB of empty objects, one tarn-block run:" % mib)
    print("  exit status %d, %.1f ms, peak %.1f MiB (target at most %d MiB)" % (done.returncode, done.wall * 1000, done.peak_kib / 1024, MAX_HOSTILE_PEAK_MIB))
    for stream, text in (("standard output", done.stdout), ("standard error", done.stderr)):
        print("  %s: %s" % (stream, text.decode(errors="replace").strip()[:300] or "(nothing)"))
    bench.answer = b""


def main(argv):
    args = parse_args(argv)
    if args.runs < 1:
        raise SystemExit("large_rule: --runs must be at least 1")
    if not os.access(args.binary, os.X_OK):
        raise SystemExit("large_rule: %s is not an executable; build it first" % args.binary)
    for program in ("curl", "jq", TIME):
        if shutil.which(program) is None:
            raise SystemExit("large_rule: %s is missing" % program)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            sim.parse_edits = False
            sim.max_request_body = 1 << 30
            config = write_config(folder, sim)
            tool = [args.binary, "--config", str(config), "--cacert", str(certs.ca), "--id", str(RULE_ID), "--action", "add", "--email", EMAIL]
            bench = Bench(sim, folder, tool)
            round_of(bench, certs, folder, "v3", v3_rule(args.groups, args.per_group), args.runs)
            round_of(bench, certs, folder, "legacy", legacy_rule(args.entries), args.runs)
            if args.hostile_mib > 0:
                hostile_round(bench, args.hostile_mib)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
