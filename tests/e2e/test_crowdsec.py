# SPDX-License-Identifier: Apache-2.0
"""tarn-rule crowdsec against the Debian package's crowdsec run as a Local API alone (its own
configuration, database and loopback port in a temporary folder, no online API) and the gateway
simulator: the managed group follows the active bans, and nothing else in the rule changes."""

import copy
import http.server
import os
import signal
import subprocess
import threading
import time
from pathlib import Path

import pytest

import e2e_support
from crowdsec_lapi import CROWDSEC, CSCLI, LocalApi
from e2e_support import Run, add_secret, local_login, rule_binary, sanitizer_env

if not (os.path.exists(CROWDSEC) and os.path.exists(CSCLI)) and not os.environ.get("CI"):
    pytest.skip("crowdsec is not installed (scripts/install-deps --test installs it)", allow_module_level=True)

GET_RULE = "/web/api/get-rule"
EDIT_RULE = "/web/api/edit-rule"
USER_LOGIN = "/web/api/user-login"
DESC = "CrowdSec"

RULE = {
    "id": 1,
    "name": "Правило",
    "belongingCriteria": {
        "sender": [
            {"d": "Ручной", "m": ["hand@x.example"], "i": ["203.0.113.5"]},
            {"d": DESC, "m": ["stale@x.example"]},
            "прочее",
        ],
        "recipient": [],
    },
}
UNMANAGED = [{"d": "Ручной", "m": ["hand@x.example"], "i": ["203.0.113.5"]}, "прочее"]

@pytest.fixture(scope="module")
def lapi(tmp_path_factory):
    if not os.path.exists(CROWDSEC):
        pytest.fail("crowdsec is not installed, and CI is set: scripts/install-deps --test installs it")
    api = LocalApi(tmp_path_factory.mktemp("crowdsec"))
    add_secret(api.observer)
    yield api
    api.stop()


@pytest.fixture
def lapi_clean(lapi):
    if lapi.process.poll() is not None:
        lapi.start()
    lapi.reset()
    return lapi


@pytest.fixture
def rule(sim):
    sim.rules[1] = copy.deepcopy(RULE)


@pytest.fixture
def setup(tmp_path, sim, certs, lapi_clean, rule):
    """The configuration of one component: the test account at `sim`, a fresh bouncer key."""
    config = local_login(tmp_path, sim)
    key = lapi_clean.bouncer()
    add_secret(key)
    with open(config, "a") as out:
        out.write("[crowdsec]\nurl = %s\napi_key = %s\nscopes = ip,range,email,Email\n" % (lapi_clean.url, key))
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    env = sanitizer_env({**os.environ, "XDG_RUNTIME_DIR": str(runtime)})
    argv = [rule_binary(), "crowdsec", "--config", str(config), "--cacert", str(certs.ca), "--id", "1"]
    return argv, env, key


def managed(sim):
    found = set()
    for element in sim.rules[1]["belongingCriteria"]["sender"]:
        if isinstance(element, dict) and element.get("d") == DESC:
            found.update(element.get("m", []) + element.get("i", []))
    return found


def unmanaged(sim):
    return [e for e in sim.rules[1]["belongingCriteria"]["sender"] if not (isinstance(e, dict) and e.get("d") == DESC)]


def no_key_sent(sim, key):
    for record in sim.requests:
        assert key.encode() not in (record["body"] or b""), record
        assert all(key not in value for _, value in record["headers"]), record


def once(setup):
    argv, env, _ = setup
    done = subprocess.run([*argv, "--once"], capture_output=True, stdin=subprocess.DEVNULL, env=env, timeout=120)
    run = Run(done.returncode, done.stdout, done.stderr)
    e2e_support.RUNS.append(run)
    return run


class Component:
    """A long-running component with its notices gathered line by line."""

    def __init__(self, setup, interval=1):
        argv, env, _ = setup
        self.process = subprocess.Popen([*argv, "--interval", str(interval)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line)

    def wait_for(self, condition, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return True
            assert self.process.poll() is None, b"".join(self.lines)
            time.sleep(0.05)
        return condition()

    def notices(self, part):
        return [line for line in self.lines if part.encode() in line]

    def stop(self, expect=0):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        stdout = self.process.stdout.read()
        self.process.wait(60)
        self.reader.join(10)
        run = Run(self.process.returncode, stdout, b"".join(self.lines))
        e2e_support.RUNS.append(run)
        assert run.returncode == expect, run
        return run


@pytest.fixture
def component(setup, sim):
    started = []

    def start(interval=1):
        started.append(Component(setup, interval))
        made = started[-1]
        assert made.wait_for(lambda: made.notices("начальное состояние")), made.lines
        return made

    yield start
    for made in started:
        if made.process.poll() is None:
            made.process.kill()
            made.process.wait()


def test_once_makes_the_group_equal_to_the_bans_of_the_three_scopes(lapi_clean, setup, sim):
    lapi_clean.ban("192.0.2.7")
    lapi_clean.ban("198.51.100.0/24", scope="range")
    lapi_clean.ban("spam@bad.example", scope="email")
    lapi_clean.ban("caps@bad.example", scope="Email")
    lapi_clean.ban("203.0.113.5")  # listed by hand elsewhere: stays there alone
    lapi_clean.ban("192.0.2.99", kind="captcha")
    lapi_clean.ban("not an\x1b[2Jaddress", scope="email")
    result = once(setup)
    assert result.returncode == 0, result
    assert managed(sim) == {"192.0.2.7", "198.51.100.0/24", "spam@bad.example", "caps@bad.example"}
    assert unmanaged(sim) == UNMANAGED
    assert len(sim.requests_to(EDIT_RULE)) == 1
    assert len(sim.requests_to(USER_LOGIN)) == 1
    lines = result.stderr.decode().splitlines()
    assert lines[-1] == "crowdsec: начальное состояние: блокировок 5; добавлено 4, удалено 1, правило сохранено"
    skipped = [line for line in lines if "пропущено" in line]
    assert len(skipped) == 1 and '"not an\\x1b[2Jaddress" (область email): пробел внутри адреса' in skipped[0], lines
    no_key_sent(sim, setup[2])
    # The same state again saves nothing.
    again = once(setup)
    assert again.stderr.decode().splitlines()[-1].endswith("добавлено 0, удалено 0, правило не сохранено: менять нечего")
    assert len(sim.requests_to(EDIT_RULE)) == 1


def test_once_fails_with_status_1_when_the_local_api_refuses_the_key(setup, sim, tmp_path):
    argv, env, key = setup
    config = Path(argv[3])
    config.write_text(config.read_text().replace(key, "0" * 32))
    result = once(setup)
    assert result.returncode == 1, result
    assert result.stderr.startswith(b'Local API: GET "http://127.0.0.1:')
    assert b"\xd1\x81\xd1\x82\xd0\xb0\xd1\x82\xd1\x83\xd1\x81 403" in result.stderr  # "статус 403"
    assert sim.requests_to(EDIT_RULE) == []


def test_long_running_follows_added_deleted_and_expired_decisions(lapi_clean, setup, sim, component):
    made = component()
    assert managed(sim) == set()  # the stale address went at the start
    # Each change is made once the component's last batch is over (its save looked at after the
    # guard's settle time of 1 to 2 s), and must be in the rule within two intervals.
    lapi_clean.ban("192.0.2.10")
    # Long enough to end only after the delete below has been taken in, however slow the build.
    lapi_clean.ban("new@bad.example", scope="email", duration="8s")
    assert made.wait_for(lambda: managed(sim) == {"192.0.2.10", "new@bad.example"}, timeout=2.5)
    assert made.wait_for(lambda: made.notices("изменения: блокировок 2; добавлено 2, удалено 0, правило сохранено"))
    lapi_clean.delete(lapi_clean.ids("192.0.2.10")[0])
    assert made.wait_for(lambda: managed(sim) == {"new@bad.example"}, timeout=2.5), made.lines
    assert made.wait_for(lambda: made.notices("изменения: блокировок 1; добавлено 0, удалено 1"))
    # The other one expires on its own.
    assert made.wait_for(lambda: managed(sim) == set(), timeout=8 + 2.5)
    assert unmanaged(sim) == UNMANAGED
    made.stop()
    assert made.lines[-1] == "crowdsec: остановлен по сигналу\n".encode()
    no_key_sent(sim, setup[2])


@pytest.mark.parametrize("first", ["shorter", "longer"])
def test_two_decisions_on_one_value_keep_it_until_both_end(lapi_clean, setup, sim, component, first):
    lapi_clean.ban("192.0.2.20", duration="1h")
    lapi_clean.ban("192.0.2.20", duration="2h")
    shorter, longer = lapi_clean.ids("192.0.2.20")
    made = component()
    assert managed(sim) == {"192.0.2.20"}
    saves = len(sim.requests_to(EDIT_RULE))
    lapi_clean.delete(shorter if first == "shorter" else longer)
    time.sleep(2.5)  # two intervals: the stream has reported what it reports by now
    assert managed(sim) == {"192.0.2.20"}
    assert len(sim.requests_to(EDIT_RULE)) == saves
    lapi_clean.delete(longer if first == "shorter" else shorter)
    assert made.wait_for(lambda: managed(sim) == set(), timeout=2.5)
    made.stop()


def test_ten_thousand_decisions_at_start_give_one_save(lapi_clean, setup, sim, tmp_path):
    rows = ["duration,scope,type,value"] + ["1h,ip,ban,10.%d.%d.%d" % (n >> 16, (n >> 8) & 255, n & 255) for n in range(10_000)]
    (tmp_path / "bans.csv").write_text("\n".join(rows) + "\n")
    lapi_clean.cscli("decisions", "import", "-i", str(tmp_path / "bans.csv"))
    result = once(setup)
    assert result.returncode == 0, result
    assert len(managed(sim)) == 10_000
    assert len(sim.requests_to(EDIT_RULE)) == 1
    assert result.stderr.decode().splitlines()[-1].startswith("crowdsec: начальное состояние: блокировок 10000; добавлено 10000")


def test_the_local_api_stopped_and_started_again_loses_nothing(lapi_clean, setup, sim, component):
    lapi_clean.ban("192.0.2.30")
    made = component()
    assert managed(sim) == {"192.0.2.30"}
    lapi_clean.stop()
    assert made.wait_for(lambda: made.notices("Local API: GET"), timeout=5)
    lapi_clean.start()
    lapi_clean.delete(lapi_clean.ids("192.0.2.30")[0])
    lapi_clean.ban("192.0.2.31")
    # The pauses grow while the Local API is away (1, 2, 4 s): the component is back within one.
    assert made.wait_for(lambda: managed(sim) == {"192.0.2.31"}, timeout=10)
    assert unmanaged(sim) == UNMANAGED
    made.stop()


def test_the_gateway_failing_for_a_while_loses_nothing(lapi_clean, setup, sim, component):
    made = component()
    logins = len(sim.requests_to(USER_LOGIN))
    sim.script(GET_RULE, status=503, times=4)
    lapi_clean.ban("192.0.2.40")
    assert made.wait_for(lambda: made.notices("шлюз: get-rule"), timeout=5), made.lines
    lapi_clean.ban("late@bad.example", scope="email")
    assert made.wait_for(lambda: managed(sim) == {"192.0.2.40", "late@bad.example"}, timeout=15), made.lines
    # Each failed get-rule was followed by one more login and one more try.
    assert made.notices("вход в шлюз повторяется")
    assert len(sim.requests_to(USER_LOGIN)) > logins
    made.stop()


def test_a_session_the_gateway_dropped_is_opened_again_once(lapi_clean, setup, sim, component):
    made = component()
    logins = len(sim.requests_to(USER_LOGIN))
    sim.script(EDIT_RULE, status=401, times=1)
    lapi_clean.ban("192.0.2.45")
    assert made.wait_for(lambda: managed(sim) == {"192.0.2.45"}, timeout=5)
    assert len(sim.requests_to(USER_LOGIN)) == logins + 1
    assert not made.notices("повтор через")
    made.stop()


def held_saves(sim):
    arrived, release = threading.Event(), threading.Event()

    def hold(exchange):
        if exchange.target.startswith(EDIT_RULE):
            arrived.set()
            release.wait(60)
        return None

    sim.before_request = hold
    return arrived, release


def test_sigterm_during_a_save_exits_0_after_the_save(lapi_clean, setup, sim, component):
    made = component()
    arrived, release = held_saves(sim)
    lapi_clean.ban("192.0.2.50")
    assert arrived.wait(10)
    made.process.send_signal(signal.SIGTERM)
    time.sleep(0.5)
    assert made.process.poll() is None  # the save goes on
    release.set()
    made.process.wait(60)
    made.stop(expect=0)
    assert managed(sim) == {"192.0.2.50"}
    assert made.notices("добавлено 1, удалено 0, правило сохранено")


def test_a_second_signal_ends_the_component_at_once(lapi_clean, setup, sim, component):
    made = component()
    arrived, release = held_saves(sim)
    lapi_clean.ban("192.0.2.51")
    assert arrived.wait(10)
    made.process.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    made.process.send_signal(signal.SIGTERM)
    assert made.process.wait(5) == 128 + signal.SIGTERM
    release.set()
    made.stop(expect=128 + signal.SIGTERM)


class ScriptedLocalApi(http.server.BaseHTTPRequestHandler):
    """A Local API that gives the answers of `script` in turn, then the last one again."""

    script = []
    paths = []

    def do_GET(self):
        type(self).paths.append(self.path)
        body = self.script[min(len(self.paths), len(self.script)) - 1]
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


GOOD_STARTUP = b'{"deleted":null,"new":[{"id":1,"scope":"Ip","type":"ban","value":"192.0.2.60","duration":"1h"}]}'


def test_garbled_and_oversized_answers_are_a_notice_and_a_retry_from_the_start(setup, sim, component):
    ScriptedLocalApi.script = [
        b'{"new":[{"id":"1","scope":"Ip","type":"ban","value":"192.0.2.60"}]}',
        b'{"new":[' + b" " * (64 << 20) + b"]}",
        b"<html>",
        GOOD_STARTUP,
        b'{"deleted":null,"new":null}',
    ]
    ScriptedLocalApi.paths = []
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ScriptedLocalApi)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    argv, env, key = setup
    config = Path(argv[3])
    config.write_text(config.read_text().replace(
        next(line for line in config.read_text().splitlines() if line.startswith("url = ")),
        "url = http://127.0.0.1:%d/" % server.server_address[1]))
    try:
        made = component()  # the startup that came after the three bad answers
        assert managed(sim) == {"192.0.2.60"}
        faults = made.notices("повтор через")
        assert len(faults) == 3, made.lines
        assert b"new[0].id \xd0\xbd\xd0\xb5 \xd1\x86\xd0\xb5\xd0\xbb\xd0\xbe\xd0\xb5" in faults[0]  # "не целое"
        assert "ответ сервера больше 64 МиБ".encode() in faults[1]
        assert "не JSON".encode() in faults[2]
        # Every poll after a fault asks for the whole state again.
        assert ["startup=true" in path for path in ScriptedLocalApi.paths[:4]] == [True] * 4
        assert made.wait_for(lambda: len(ScriptedLocalApi.paths) >= 5)
        assert "startup=true" not in ScriptedLocalApi.paths[4]
        made.stop()
    finally:
        server.shutdown()
        server.server_close()
