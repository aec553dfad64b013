# SPDX-License-Identifier: Apache-2.0
"""Peak resident set of whole runs on a get-rule answer of 120 MiB whose rule name is one long
string, once all '<' (each written as the six bytes \\u003c) and once all 'a' (written as it is):

  tarn-block add   `tarn-block --action add`: reads the answer, posts the rule back
  tarn-rule show   `tarn-rule show --json`: reads the answer, writes the rule to standard output

The writer's text of the '<' name is six times the answer, so a writer that holds a whole string
(or its escaped text) at once peaks far above the same run on the 'a' name. The figure to watch
is the ratio of the two peaks for each command; the target is printed beside it.

The simulator serves the answer as bytes rendered once and keeps the posted body unread; after the
first run of each kind the posted body and the printed rule are checked against the served rule.
Peak resident sets come from GNU time (peak_run.py). Figures only: the exit status does not depend
on them, only on every run ending well.

usage: /usr/bin/python3 bench/escaped_name.py [--runs N] [--mib N] [--block PATH] [--rule-binary PATH]
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

from full_run import EMAIL, PASSWORD, RULE_ID, USER, write_config  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from peak_run import TIME, run_measured  # noqa: E402

MIB = 1024 * 1024
MAX_PEAK_RATIO = 1.5


def parse_args(argv):
    parser = argparse.ArgumentParser(description="peak RSS of whole runs on a long name that needs escapes")
    parser.add_argument("--runs", type=int, default=3, help="runs of each command on each answer")
    parser.add_argument("--mib", type=int, default=120, help="size of the get-rule answer")
    parser.add_argument("--block", default=str(ROOT / "build" / "tarn-block"))
    parser.add_argument("--rule-binary", default=str(ROOT / "build" / "tarn-rule"))
    return parser.parse_args(argv)


def answer_of(mib, character):
    """A get-rule answer of exactly `mib` MiB: a small v3 rule whose name fills the rest."""
    rule = {
        "belongingCriteria": {"recipient": [{"d": "r", "m": ["*@corp.example"]}], "sender": [{"d": "g", "m": ["a@x.ru"]}]},
        "enabled": True,
        "id": RULE_ID,
        "name": "",
    }
    document = {"data": {"editable": True, "rule": rule}, "success": True}
    frame = json.dumps(document, separators=(",", ":")).encode()
    head, tail = frame.split(b'"name":""')
    filler = mib * MIB - len(head) - len(tail) - len(b'"name":""')
    return head + b'"name":"' + character.encode() * filler + b'"' + tail


def check_posted(posted, served_rule):
    document = json.loads(posted)
    rule = document["rule"]
    if document["id"] != RULE_ID or rule["name"] != served_rule["name"]:
        raise SystemExit("escaped_name: the posted rule's id or name is not the served one")
    senders = rule["belongingCriteria"]["sender"]
    if EMAIL not in [m for group in senders for m in group["m"]]:
        raise SystemExit("escaped_name: the posted rule lacks %s" % EMAIL)


def check_shown(stdout, served_rule):
    if json.loads(stdout) != served_rule:
        raise SystemExit("escaped_name: tarn-rule show --json printed another rule than the served one")


class Bench:
    def __init__(self, sim, folder, commands):
        self.sim = sim
        self.peak_file = folder / "peak"
        self.commands = commands

    def run(self, name, answer, keep_stdout):
        sim = self.sim
        sim.rules = {RULE_ID: answer}
        sim.saved.clear()
        sim.requests.clear()
        sim.sessions.clear()
        command = self.commands[name]
        done = run_measured(command, self.peak_file, keep_stdout)
        if done.returncode != 0:
            text = (done.stdout[:300] + done.stderr[:300]).decode(errors="replace")
            raise SystemExit("escaped_name: %s failed (%d): %s" % (name, done.returncode, text))
        if not sim.wait_idle():
            raise SystemExit("escaped_name: a connection of %s stayed open" % name)
        return done

    def peak_mib(self, name, answer, served_rule, runs):
        """The highest peak of `runs` runs; the first run's output is checked."""
        first = self.run(name, answer, keep_stdout=True)
        if name == "tarn-block add":
            if len(self.sim.saved) != 1:
                raise SystemExit("escaped_name: %d edit-rule requests, not 1" % len(self.sim.saved))
            check_posted(self.sim.saved[0], served_rule)
        else:
            check_shown(first.stdout, served_rule)
        peaks = [first.peak_kib] + [self.run(name, answer, keep_stdout=False).peak_kib for _ in range(runs - 1)]
        return max(peaks) / 1024


def main(argv):
    args = parse_args(argv)
    if args.runs < 1 or args.mib < 1:
        raise SystemExit("escaped_name: --runs and --mib must be at least 1")
    for binary in (args.block, args.rule_binary):
        if not os.access(binary, os.X_OK):
            raise SystemExit("escaped_name: %s is not an executable; build it first" % binary)
    if shutil.which(TIME) is None:
        raise SystemExit("escaped_name: %s is missing" % TIME)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        with GatewaySim(certs, users={USER: PASSWORD}) as sim:
            sim.parse_edits = False
            sim.max_request_body = 1 << 30
            config = write_config(folder, sim)
            common = ["--config", str(config), "--cacert", str(certs.ca), "--id", str(RULE_ID)]
            commands = {
                "tarn-block add": [args.block, *common, "--action", "add", "--email", EMAIL],
                "tarn-rule show": [args.rule_binary, "show", *common, "--json"],
            }
            bench = Bench(sim, folder, commands)
            peaks = {}
            for character in ("<", "a"):
                answer = answer_of(args.mib, character)
                served_rule = json.loads(answer)["data"]["rule"]
                for name in commands:
                    peaks[name, character] = bench.peak_mib(name, answer, served_rule, args.runs)
                del answer, served_rule
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("get-rule answer of %d MiB, rule name all '<' or all 'a'; highest peak of %d runs each" % (args.mib, args.runs))
    print("  %-15s %12s %12s %8s" % ("", "'<' MiB", "'a' MiB", "ratio"))
    for name in commands:
        hostile, plain = peaks[name, "<"], peaks[name, "a"]
        print("  %-15s %12.1f %12.1f %8.2f (target at most %.1f)" % (name, hostile, plain, hostile / plain, MAX_PEAK_RATIO))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
