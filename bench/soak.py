# SPDX-License-Identifier: Apache-2.0
"""Soak: many consecutive runs of the tool against the gateway simulator, adding and deleting
addresses in a v3 and a legacy rule under every login the tests know. Every run must succeed and
leave the rule as a model of the edits says, and the peak memory of the runs must not creep up.

    /usr/bin/python3 bench/soak.py [--runs 1000] [--binary build/tarn-block]

Prints the peak resident set of the runs (from GNU time) for the first and the last tenth of the
runs; exits 1 on any failed run, wrong rule, or a last tenth whose median peak lies more than
--drift-percent above the first tenth's.
"""

import argparse
import contextlib
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

from e2e_support import LOGINS, PASSWORD, USER  # noqa: E402
from gatewaysim import GatewaySim, make_certs  # noqa: E402
from kdc import Kdc  # noqa: E402

EMAILS = ["soak%02d@spam.example" % n for n in range(12)]
IPS = ["203.0.113.%d" % n for n in range(12)]
V3_RULE, LEGACY_RULE = 1, 2


def listed(rule, rule_id, kind, address):
    """Whether the rule as the simulator holds it lists `address` as a sender of `kind`."""
    senders = rule["belongingCriteria"].get("sender") or []
    if rule_id == LEGACY_RULE:
        wanted = "EMailMask" if kind == "email" else "CIDR"
        return any(s.get("type") == wanted and s.get("value") == address for s in senders)
    key = "m" if kind == "email" else "i"
    return any(address in (s.get(key) or []) for s in senders if isinstance(s, dict))


def answered_success(out):
    """Whether the printed answer is the gateway's JSON with "success": true."""
    try:
        return json.loads(out).get("success") is True
    except (ValueError, AttributeError):
        return False


def run_once(binary, prepared, ca, args, measured):
    """Runs the tool under GNU time; returns (exit status, stdout, stderr, peak resident set in
    KiB). A child of this process would start its peak at this process's own, which grows with
    the simulators' records, so the peak comes from time's small child instead."""
    done = subprocess.run(
        ["/usr/bin/time", "-f", "%M", "-o", str(measured), binary, "--config", str(prepared.config),
         "--cacert", str(ca), *args],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=prepared.env,
    )
    peak = int(measured.read_text().split()[-1])
    return done.returncode, done.stdout, done.stderr, peak


def soak(binary, runs, seed):
    """Each login has a simulator of its own, as a gateway asks for one login scheme; the runs
    take the logins in turn."""
    rng = random.Random(seed)
    present = {
        (login, rule, kind, a): False
        for login in LOGINS
        for rule in (V3_RULE, LEGACY_RULE)
        for kind, pool in (("email", EMAILS), ("ip", IPS))
        for a in pool
    }
    peaks, failures = [], []
    with tempfile.TemporaryDirectory() as folder, contextlib.ExitStack() as stack:
        folder = Path(folder)
        certs = make_certs(folder / "certs")
        (folder / "realm").mkdir()
        kdc = stack.enter_context(Kdc(folder / "realm"))
        gateways = {}
        for login, prepare in sorted(LOGINS.items()):
            sim = stack.enter_context(GatewaySim(certs, users={USER: PASSWORD}))
            (folder / login).mkdir()
            gateways[login] = (sim, prepare(folder / login, sim, kdc, 0o600))
        for n in range(runs):
            login = sorted(gateways)[n % len(gateways)]
            sim, prepared = gateways[login]
            rule_id = rng.choice((V3_RULE, LEGACY_RULE))
            kind = rng.choice(("email", "ip"))
            address = rng.choice(EMAILS if kind == "email" else IPS)
            key = (login, rule_id, kind, address)
            action = "delete" if present[key] else "add"
            args = ["--id", str(rule_id), "--action", action, "--" + kind, address]
            if rule_id == V3_RULE and action == "add" and rng.random() < 0.3:
                args += ["--desc", "soak group %d" % rng.randrange(3)]
            status, out, err, peak = run_once(binary, prepared, certs.ca, args, folder / "peak")
            peaks.append(peak)
            present[key] = action == "add"
            answer_ok = status == 0 and err == b"" and answered_success(out)
            rule_ok = listed(sim.rules[rule_id], rule_id, kind, address) == (action == "add")
            if not (answer_ok and rule_ok):
                failures.append((n, login, args, status, out, err, rule_ok))
    return peaks, failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--binary", default=os.environ.get("TARN_BINARY") or str(ROOT / "build" / "tarn-block"))
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--drift-percent", type=float, default=5.0)
    options = parser.parse_args()

    started = time.monotonic()
    peaks, failures = soak(options.binary, options.runs, options.seed)
    elapsed = time.monotonic() - started
    tenth = max(1, len(peaks) // 10)
    first, last = statistics.median(peaks[:tenth]), statistics.median(peaks[-tenth:])
    drift = (last - first) * 100.0 / first

    print("runs: %d under logins %s in %.1f s (%.1f ms a run)" % (
        len(peaks), ", ".join(sorted(LOGINS)), elapsed, elapsed * 1000 / len(peaks)))
    print("failed runs: %d" % len(failures))
    for n, login, args, status, out, err, rule_ok in failures[:10]:
        print("  run %d (%s) %s: status %d, rule as expected: %s, stdout %r, stderr %r" % (
            n, login, " ".join(args), status, rule_ok, out[:200], err[:200]))
    print("peak RSS KiB: min %d, max %d; median of first %d runs %d, of last %d runs %d (%+.1f%%)" % (
        min(peaks), max(peaks), tenth, first, tenth, last, drift))
    stable = drift <= options.drift_percent
    print("peak RSS stable: %s" % ("yes" if stable else "no"))
    return 0 if not failures and stable else 1


if __name__ == "__main__":
    sys.exit(main())
