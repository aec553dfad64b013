# SPDX-License-Identifier: Apache-2.0
"""Times whole add runs against the gateway simulator, side by side in one run:

  tarn-block   one add run with a local login (get-auth-info, user-login, get-rule, edit-rule)
  curl+jq      bench/baseline-curl-jq.sh: the same job as a user's shell script
  bare curl    one curl process that sends only the tool's four requests on one connection,
               with the login and edit-rule bodies the tool sent: the floor for a libcurl tool

The three take turns, so a machine shared with other work stretches each of them alike. Before
every run the simulator gets its rules back and its counters set to zero, so each run does the
same work; afterwards the saved rule is checked and the connections and TLS handshakes that the
simulator saw are counted.

usage: /usr/bin/python3 bench/full_run.py [--runs N] [--binary PATH] [--groups N]
"""

import argparse
import copy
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

from gatewaysim import GatewaySim, make_certs  # noqa: E402

USER = "admin"
PASSWORD = "bench-password"
RULE_ID = 1
EMAIL = "newsletter@spam.example"
SCRIPT = ROOT / "bench" / "baseline-curl-jq.sh"


def parse_args(argv):
    parser = argparse.ArgumentParser(description="full add run: tarn-block against curl + jq")
    parser.add_argument("--runs", type=int, default=21, help="runs of each contender")
    parser.add_argument("--binary", default=str(ROOT / "build" / "tarn-block"))
    parser.add_argument("--groups", type=int, default=0, help="sender groups of a generated rule (0: the simulator's own)")
    return parser.parse_args(argv)


def generated_rule(groups):
    senders = [{"d": "group %d" % g, "m": ["sender%d@mail.example" % g]} for g in range(groups)]
    return {"id": RULE_ID, "name": "bench", "belongingCriteria": {"sender": senders, "recipient": [{"d": "r", "m": []}]}}


def write_config(folder, sim):
    path = folder / "tarn.ini"
    text = "[tarn]\nhost = %s\nauth_type = local\n\n[local]\nusername = %s\npassword = %s\n" % (sim.address, USER, PASSWORD)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "w") as out:
        out.write(text)
    return path


class Bench:
    def __init__(self, sim, rules):
        self.sim = sim
        self.rules = rules

    def reset(self):
        sim = self.sim
        sim.rules = copy.deepcopy(self.rules)
        sim.saved.clear()
        sim.requests.clear()
        sim.sessions.clear()
        sim.connections = sim.handshakes = sim.handshake_failures = 0

    def run(self, command, env=None):
        """Runs `command` once on a fresh simulator state; returns (wall seconds, CPU seconds).
        The CPU time is that of the command and every process it waited for, not the
        simulator's, which runs in this process."""
        self.reset()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, env=env)
        took = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
        if done.returncode != 0:
            raise SystemExit("full_run: %s failed (%d): %s" % (command[0], done.returncode, done.stderr.decode(errors="replace")))
        if not self.sim.wait_idle():
            raise SystemExit("full_run: a connection of %s stayed open" % command[0])
        return took, cpu

    def saved_rule(self):
        """The rule of the one edit-rule that the simulator accepted in the last run."""
        if len(self.sim.saved) != 1:
            raise SystemExit("full_run: %d edit-rule requests were saved, not 1" % len(self.sim.saved))
        return json.loads(self.sim.saved[0])

    def counts(self):
        return self.sim.connections, self.sim.handshakes


def check_added(posted):
    senders = posted["rule"]["belongingCriteria"]["sender"]
    if not any(EMAIL in group.get("m", []) for group in senders):
        raise SystemExit("full_run: the saved rule lacks %s" % EMAIL)


def floor_command(sim, ca, folder, login_body, edit_body):
    """One curl process, four transfers; cookies and the connection carry over between them."""
    (folder / "login.json").write_bytes(login_body)
    (folder / "edit.json").write_bytes(edit_body)
    base = "https://" + sim.address
    common = ["-sS", "--fail-with-body", "--noproxy", "*", "--cacert", str(ca), "-b", "", "-o", "/dev/null"]
    api = ["-H", "Tarn-Xsrf-Token: x", "-H", "Origin: " + base, "-H", "Referer: %s/en_US/" % base, "-H", "Content-Type: application/json"]
    return [
        "curl", *common, base + "/web/api/get-auth-info?session_autorenew=false",
        "--next", *common, *api, "--data-binary", "@%s" % (folder / "login.json"), base + "/web/api/user-login",
        "--next", *common, *api, "%s/web/api/get-rule?id=%d" % (base, RULE_ID),
        "--next", *common, *api, "--data-binary", "@%s" % (folder / "edit.json"), base + "/web/api/edit-rule",
    ]


def measure(bench, contenders, runs):
    """Runs the contenders in turn `runs` times; returns name -> {"wall": [...], "cpu": [...],
    "counts": {(connections, handshakes), ...}}."""
    results = {name: {"wall": [], "cpu": [], "counts": set()} for name, _ in contenders}
    for _ in range(runs):
        for name, go in contenders:
            wall, cpu = go()
            results[name]["wall"].append(wall)
            results[name]["cpu"].append(cpu)
            results[name]["counts"].add(bench.counts())
    return results


def describe(counts):
    return "/".join(sorted({"%d" % c for c, _ in counts})), "/".join(sorted({"%d" % h for _, h in counts}))


def medians(results, name):
    return statistics.median(results[name]["wall"]), statistics.median(results[name]["cpu"])


def report(results, runs):
    tool_wall, tool_cpu = medians(results, "tarn-block")
    print("median of %d runs each, one add run against the gateway simulator" % runs)
    print("  %-10s %9s %7s %9s %7s %12s %11s" % ("", "wall ms", "ratio", "cpu ms", "ratio", "connections", "handshakes"))
    for name in results:
        wall, cpu = medians(results, name)
        connections, handshakes = describe(results[name]["counts"])
        print(
            "  %-10s %9.1f %6.2fx %9.1f %6.2fx %12s %11s"
            % (name, wall * 1000, wall / tool_wall, cpu * 1000, cpu / tool_cpu, connections, handshakes)
        )
    script_wall, script_cpu = medians(results, "curl+jq")
    floor_wall, floor_cpu = medians(results, "bare curl")
    print("curl+jq / tarn-block: wall %.2fx, cpu %.2fx" % (script_wall / tool_wall, script_cpu / tool_cpu))
    print("tarn-block / bare curl: wall %.2f, cpu %.2f (at most 1 is at the floor)" % (tool_wall / floor_wall, tool_cpu / floor_cpu))


def main(argv):
    args = parse_args(argv)
    if not os.access(args.binary, os.X_OK):
        raise SystemExit("full_run: %s is not an executable; build it first" % args.binary)
    for program in ("curl", "jq"):
        if shutil.which(program) is None:
            raise SystemExit("full_run: %s is missing" % program)
    folder = Path(tempfile.mkdtemp(prefix="tarn-bench-"))
    try:
        certs = make_certs(folder / "certs")
        rules = {RULE_ID: generated_rule(args.groups)} if args.groups else None
        with GatewaySim(certs, users={USER: PASSWORD}, rules=rules) as sim:
            bench = Bench(sim, copy.deepcopy(sim.rules))
            config = write_config(folder, sim)
            tool = [args.binary, "--config", str(config), "--cacert", str(certs.ca), "--id", str(RULE_ID), "--action", "add", "--email", EMAIL]
            script = ["sh", str(SCRIPT), sim.address, str(certs.ca), str(RULE_ID), EMAIL]
            script_env = dict(os.environ, TARN_USER=USER, TARN_PASSWORD=PASSWORD)

            # One run of each first: both must save the same rule, and the floor replays the
            # bodies that the tool sent.
            bench.run(tool)
            tool_saved = bench.saved_rule()
            check_added(tool_saved)
            login_body = sim.requests_to("/web/api/user-login")[0]["body"]
            edit_body = sim.saved[0]
            bench.run(script, script_env)
            if bench.saved_rule() != tool_saved:
                raise SystemExit("full_run: the script saved another rule than tarn-block")
            floor = floor_command(sim, certs.ca, folder, login_body, edit_body)

            def run_floor():
                # The floor cannot read the rotating token between its transfers.
                sim.check_token = False
                try:
                    times = bench.run(floor)
                finally:
                    sim.check_token = True
                if bench.saved_rule() != tool_saved:
                    raise SystemExit("full_run: the bare curl run did not save the rule")
                return times

            contenders = [
                ("tarn-block", lambda: bench.run(tool)),
                ("curl+jq", lambda: bench.run(script, script_env)),
                ("bare curl", run_floor),
            ]
            report(measure(bench, contenders, args.runs), args.runs)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
