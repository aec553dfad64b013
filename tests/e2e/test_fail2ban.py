# SPDX-License-Identifier: Apache-2.0
"""The fail2ban action of integrations/ under the Debian fail2ban-server, run in the foreground
with a configuration folder of the test's own (a jail over a log file the test writes), against
the simulator: a ban goes into the jail's group, an unban takes it out of that group alone, and
stopping the server empties the group with one save."""

import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

import pytest

from e2e_support import PASSWORD, ROOT, rule_binary

ACTION = ROOT / "integrations" / "fail2ban" / "action.d" / "tarn-rule.conf"
EDIT_RULE = "/web/api/edit-rule"
RULE_ID = 7
HAND = {"d": "Ручной", "i": ["203.0.113.5"]}
# A jail name with the shell's quotes, separators and expansions in it: the action must hand it
# to tarn-rule as text.
JAIL = "mail's;$(touch pwned)`touch pwned`\"x\""
DESC = "fail2ban " + JAIL


def server_program():
    program = shutil.which("fail2ban-server")
    if program is None:
        if os.environ.get("CI"):
            pytest.fail("fail2ban-server is missing: scripts/install-deps --test installs it")
        pytest.skip("fail2ban-server is not installed")
    return program


def children(pid):
    """The processes whose parent is `pid`: the action commands that fail2ban runs."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                stat = (entry / "stat").read_text()
            except OSError:
                continue
            if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                found.append(int(entry.name))
    return found


class Jail:
    """fail2ban-server in the foreground with one jail, `JAIL`, whose action is the tree's
    tarn-rule.conf run as the build's tarn-rule against `sim`."""

    def __init__(self, folder, sim, certs, local_config, **more):
        self.folder = folder
        self.sim = sim
        self.conf = folder / "conf"
        self.socket = folder / "fail2ban.sock"
        self.log = folder / "auth.log"
        self.server_log = folder / "fail2ban.log"
        self.locks = locks = folder / "locks"
        locks.mkdir(mode=0o700)
        (self.conf / "action.d").mkdir(parents=True)
        (self.conf / "filter.d").mkdir()
        shutil.copy(ACTION, self.conf / "action.d" / "tarn-rule.conf")
        (self.conf / "fail2ban.conf").write_text(
            "[Definition]\nloglevel = INFO\nlogtarget = %s\nsocket = %s\npidfile = %s\ndbfile = :memory:\n"
            % (self.server_log, self.socket, folder / "fail2ban.pid")
        )
        (self.conf / "filter.d" / "tarn-test.conf").write_text(
            "[Definition]\nfailregex = ^auth failure from <HOST>$\ndatepattern = {NONE}\n"
        )
        parameters = {"id": RULE_ID, "tarn_rule": rule_binary(), "config": local_config, "cacert": certs.ca,
                      "lock_folder": locks, **more}
        action = "tarn-rule[%s]" % ", ".join('%s="%s"' % item for item in parameters.items())
        (self.conf / "jail.conf").write_text(
            "[DEFAULT]\nbackend = polling\nusedns = no\nmaxretry = 1\nfindtime = 1h\nbantime = 1h\n\n"
            "[%s]\nenabled = true\nfilter = tarn-test\nlogpath = %s\naction = %s\n" % (JAIL, self.log, action)
        )
        self.log.touch()
        self.process = None

    def start(self):
        self.process = subprocess.Popen(
            [server_program(), "-f", "-x", "-c", str(self.conf), "-s", str(self.socket),
             "-p", str(self.folder / "fail2ban.pid"), "start"],
            cwd=self.folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        self.wait_for(lambda: self.client("ping").returncode == 0, "the server answering")

    def client(self, *args):
        return subprocess.run(["fail2ban-client", "-c", str(self.conf), "-s", str(self.socket), *args],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=30)

    def wait_for(self, condition, what, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                log = self.server_log.read_text() if self.server_log.exists() else ""
                raise AssertionError("no %s within %d s; fail2ban's log:\n%s" % (what, timeout, log))
            time.sleep(0.1)

    def settled(self, condition, what):
        """Waits for `condition` of the rule, then for the action's run to end (its look after
        the save included), so that the test may change the rule itself."""
        self.wait_for(condition, what)
        self.wait_for(lambda: not children(self.process.pid), "end of the action's run")
        assert self.sim.wait_idle()

    def fail(self, address):
        with self.log.open("a") as log:
            log.write("auth failure from %s\n" % address)

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.client("stop")
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.send_signal(signal.SIGKILL)
                self.process.wait()
                raise


@pytest.fixture
def start_jail(tmp_path, sim, certs, local_config):
    """Starts the server with the action's parameters and more given; stops it after the test."""
    sim.rules[RULE_ID] = {"id": RULE_ID, "belongingCriteria": {"sender": [dict(HAND, i=list(HAND["i"]))],
                                                                "recipient": []}}
    started = []

    def start(**more):
        started.append(Jail(tmp_path, sim, certs, local_config, **more))
        started[0].start()
        return started[0]

    yield start
    for jail in started:
        jail.stop()
        assert PASSWORD not in jail.server_log.read_text()
    assert not (tmp_path / "pwned").exists()


@pytest.fixture
def jail(start_jail):
    return start_jail()


def senders(sim):
    return sim.rules[RULE_ID]["belongingCriteria"]["sender"]


def jail_group(sim):
    return [element for element in senders(sim) if element.get("d") == DESC]


def test_ban_goes_into_the_jail_group_and_unban_takes_it_out_of_that_group_alone(jail, sim):
    jail.fail("192.0.2.10")
    jail.settled(lambda: jail_group(sim) == [{"d": DESC, "i": ["192.0.2.10"]}], "ban in the jail's group")
    assert senders(sim)[0] == HAND
    # The run took the rule's lock in the action's lock folder.
    assert [path.name for path in jail.locks.iterdir()] == ["rule-%s-%d.lock" % (sim.address.replace(":", "_"), RULE_ID)]
    # An administrator lists the same address by hand: the unban must leave that copy alone.
    senders(sim)[0]["i"].append("192.0.2.10")
    done = jail.client("set", JAIL, "unbanip", "192.0.2.10")
    assert done.returncode == 0, done
    jail.settled(lambda: jail_group(sim) == [], "unban out of the jail's group")
    assert senders(sim) == [{"d": "Ручной", "i": ["203.0.113.5", "192.0.2.10"]}]


def test_stopping_the_server_empties_the_group_with_one_save(jail, sim):
    for address in ("192.0.2.11", "192.0.2.12", "2001:db8::13"):
        jail.fail(address)
    jail.settled(lambda: sum(len(group["i"]) for group in jail_group(sim)) == 3, "three bans in the jail's group")
    saves = len(sim.requests_to(EDIT_RULE))
    jail.stop()
    assert jail.process.returncode == 0
    assert sim.wait_idle()
    # One flush, not one unban per ban.
    assert len(sim.requests_to(EDIT_RULE)) == saves + 1
    assert senders(sim) == [HAND]


def test_an_empty_desc_is_refused_before_tarn_rule_runs(start_jail, sim):
    """A delete without a description would take the address out of every group."""
    jail = start_jail(desc="")
    jail.fail("192.0.2.14")
    jail.wait_for(lambda: "the parameter desc is empty" in jail.server_log.read_text(), "refusal in fail2ban's log")
    jail.wait_for(lambda: not children(jail.process.pid), "end of the action's run")
    assert sim.requests == []
    assert senders(sim) == [HAND]
