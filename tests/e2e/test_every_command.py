# SPDX-License-Identifier: Apache-2.0
"""What every command of the project promises, checked for each of them: tarn-block and every
tarn-rule subcommand run guarded (no TLS key log, no core, memory closed to other processes of
the same user), end with a message when memory runs out, and bring no raw control character from
the gateway, the rule or a feed to a person's terminal."""

import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
from typing import NamedTuple

import pytest

import e2e_support
from e2e_support import Run, local_login, rule_binary, sanitizer_env, tool_binary, tool_is_sanitized
from syslog_socket import parse

GET_RULE = "/web/api/get-rule"
EDIT_RULE = "/web/api/edit-rule"
NOBODY = 65534

# Its dated group ended long ago, and the Local API below bans nothing that its CrowdSec group
# lists, so that expire and crowdsec have something to save.
SMALL_RULE = {
    "id": 1,
    "name": "Правило",
    "belongingCriteria": {
        "sender": [
            {"d": "Спам", "m": ["spam@bad.example"]},
            {"d": "Инцидент [до 2020-01-01]", "m": ["old@bad.example"]},
            {"d": "CrowdSec", "i": ["198.51.100.7"]},
        ]
    },
}


class Command(NamedTuple):
    """One command of the project: its binary and the words after --config and the TLS options.
    `feed` is written to the file that "{feed}" names, `backup` to the one "{backup}" names."""

    name: str
    binary: str
    words: tuple
    saves: bool


def commands():
    return [
        Command("tarn-block", tool_binary(), ("--id", "1", "--action", "add", "--email", "new@spam.example"), True),
        Command("show", rule_binary(), ("show", "--id", "1"), False),
        Command("show --json", rule_binary(), ("show", "--id", "1", "--json"), False),
        Command("check", rule_binary(), ("check", "--id", "1", "--email", "spam@bad.example"), False),
        Command("apply", rule_binary(), ("apply", "--id", "1", "--action", "add", "--file", "{feed}"), True),
        Command("sync", rule_binary(), ("sync", "--id", "1", "--desc", "Спам", "--file", "{feed}"), True),
        Command("restore", rule_binary(), ("restore", "--id", "1", "--file", "{backup}"), True),
        Command("expire", rule_binary(), ("expire", "--id", "1"), True),
        Command("crowdsec", rule_binary(), ("crowdsec", "--id", "1", "--once"), True),
    ]


COMMAND_NAMES = [c.name for c in commands()]


def by_name(name):
    return next(c for c in commands() if c.name == name)


class Folder(NamedTuple):
    """Files for a run, in a folder that an ordinary user may read: the configuration (0600, owned
    by `owner`), the CA, a feed, a backup, and a runtime folder for the locks."""

    path: str
    config: str
    ca: str
    feed: str
    backup: str
    runtime: str


# The key that the crowdsec command sends to the Local API below, never to be shown.
CROWDSEC_KEY = "lapi-key-<s3cr3t>"


class QuietLocalApi(http.server.BaseHTTPRequestHandler):
    """A CrowdSec Local API that holds no decision: all that crowdsec --once needs of one."""

    def do_GET(self):
        ok = self.headers.get("X-Api-Key") == CROWDSEC_KEY
        body = b'{"new":null,"deleted":null}' if ok else b'{"message":"access forbidden"}'
        self.send_response(200 if ok else 403)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


@pytest.fixture(scope="module")
def local_api():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), QuietLocalApi)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield "http://127.0.0.1:%d/" % server.server_address[1]
    server.shutdown()
    server.server_close()


@pytest.fixture
def folder(sim, certs, local_api):
    top = tempfile.mkdtemp(prefix="tarn-guard-")
    os.chmod(top, 0o755)
    config = str(local_login(top, sim))
    with open(config, "a") as out:
        out.write("[crowdsec]\nurl = %s\napi_key = %s\n" % (local_api, CROWDSEC_KEY))
    e2e_support.add_secret(CROWDSEC_KEY)
    ca = os.path.join(top, "ca.pem")
    shutil.copy(certs.ca, ca)
    os.chmod(ca, 0o644)
    feed = os.path.join(top, "feed.txt")
    with open(feed, "w") as out:
        out.write("new@spam.example\n")
    backup = os.path.join(top, "backup.json")
    with open(backup, "w") as out:
        json.dump(SMALL_RULE, out)
    for path in (feed, backup):
        os.chmod(path, 0o644)
    runtime = os.path.join(top, "runtime")
    os.mkdir(runtime, 0o700)
    yield Folder(top, config, ca, feed, backup, runtime)
    shutil.rmtree(top)


def argv(command, folder, extra=()):
    words = [w.format(feed=folder.feed, backup=folder.backup) for w in command.words]
    if command.binary == tool_binary():
        return [command.binary, "--config", folder.config, "--cacert", folder.ca, *words, *extra]
    return [command.binary, words[0], "--config", folder.config, "--cacert", folder.ca, *words[1:], *extra]


def environment(folder, **more):
    return sanitizer_env({**os.environ, "XDG_RUNTIME_DIR": folder.runtime, **more})


def finish(done):
    run = Run(done.returncode, done.stdout, done.stderr)
    e2e_support.RUNS.append(run)
    return run


def run(command, folder, env=None, wrapper=(), extra=()):
    done = subprocess.run([*wrapper, *argv(command, folder, extra)], capture_output=True,
                          stdin=subprocess.DEVNULL, env=env or environment(folder), timeout=120)
    return finish(done)


@pytest.fixture(autouse=True)
def small_rule(sim):
    sim.rules[1] = json.loads(json.dumps(SMALL_RULE))


# The guard


@pytest.mark.parametrize("name", COMMAND_NAMES)
def test_no_command_writes_a_tls_key_log(sim, folder, name):
    keys = os.path.join(folder.path, "keys.log")
    result = run(by_name(name), folder, env=environment(folder, SSLKEYLOGFILE=keys))
    assert result.returncode == 0, result
    assert sim.wait_idle()
    assert not os.path.exists(keys)


def as_nobody(*words):
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", *words]


def memory_opens(pid):
    """Whether another process of the same ordinary user can open the process's memory."""
    probe = "import sys\ntry:\n open('/proc/%d/mem', 'rb')\nexcept PermissionError:\n sys.exit(3)\n" % pid
    return subprocess.run(as_nobody("/usr/bin/python3", "-c", probe), timeout=30).returncode == 0


def core_limits(pid):
    with open("/proc/%d/limits" % pid) as limits:
        line = next(line for line in limits if line.startswith("Max core file size"))
    return line.split()[4:6]


class Hold(NamedTuple):
    arrived: threading.Event
    release: threading.Event


@pytest.fixture
def held_at_get_rule(sim):
    """Holds each get-rule request until the test lets it go: the run waits, paused, meanwhile."""
    hold = Hold(threading.Event(), threading.Event())

    def wait(exchange):
        if exchange.target.startswith(GET_RULE):
            hold.arrived.set()
            hold.release.wait(60)
        return None

    sim.before_request = wait
    yield hold
    hold.release.set()


@pytest.mark.skipif(tool_is_sanitized(), reason="the sanitizers' runtime reads the process's own memory maps")
@pytest.mark.parametrize("name", COMMAND_NAMES)
def test_every_command_runs_undumpable_without_a_core(sim, folder, held_at_get_rule, name):
    for path in (folder.config, folder.runtime):
        os.chown(path, NOBODY, NOBODY)
    # The probe can fail: an ordinary process of the same user is open to it.
    control = subprocess.Popen(as_nobody("sleep", "60"))
    try:
        assert memory_opens(control.pid)
    finally:
        control.kill()
        control.wait()

    tool = subprocess.Popen(as_nobody(*argv(by_name(name), folder)), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment(folder))
    try:
        assert held_at_get_rule.arrived.wait(30), "the run never fetched the rule"
        with open("/proc/%d/status" % tool.pid) as status:
            uids = next(line for line in status if line.startswith("Uid:")).split()[1:]
        assert uids == [str(NOBODY)] * 4
        # The files of a process that may not be dumped belong to root, not to its user.
        assert os.stat("/proc/%d/status" % tool.pid).st_uid == 0
        assert core_limits(tool.pid) == ["0", "0"]
        assert not memory_opens(tool.pid)
    finally:
        held_at_get_rule.release.set()
        out, err = tool.communicate(timeout=60)
    result = finish(subprocess.CompletedProcess(tool.args, tool.returncode, out, err))
    assert result.returncode == 0, result


@pytest.fixture
def large_rule(sim):
    """A rule of a million addresses, 26 MB: far more than the address space below allows."""
    sim.rules[1] = {"id": 1, "belongingCriteria": {"sender": [{"d": "bulk", "m": ["user%07d@bulk.example" % n for n in range(1_000_000)]}]}}
    sim.max_request_body = 64 << 20


@pytest.mark.skipif(tool_is_sanitized(), reason="a sanitizer build reserves terabytes of address space")
@pytest.mark.parametrize("name", COMMAND_NAMES)
def test_every_command_ends_with_a_message_when_memory_runs_out(sim, folder, large_rule, name):
    result = run(by_name(name), folder, wrapper=("prlimit", "--as=%d" % (48 << 20), "--"))
    assert (result.returncode, result.stderr) == (1, "не хватило памяти\n".encode()), result
    assert sim.wait_idle()
    assert sim.requests_to(EDIT_RULE) == []


# The trace of a change

RULE_COMMAND_NAMES = [c.name for c in commands() if c.binary == rule_binary()]


@pytest.mark.parametrize("name", RULE_COMMAND_NAMES)
def test_every_tarn_rule_command_traces_and_backs_up_what_it_saves_and_nothing_else(sim, folder, syslog, name):
    command = by_name(name)
    backups = os.path.join(folder.path, "backups")
    os.mkdir(backups, 0o700)
    result, _ = syslog.run(argv(command, folder, ("--backup-dir", backups) if command.saves else ()),
                           environment(folder))
    assert result.returncode == 0, result
    assert sim.wait_idle()
    lines = [parse(datagram).fields for datagram in syslog.datagrams()]
    assert [(line["result"], line["command"]) for line in lines] == ([("saved", command.words[0])] if command.saves else [])
    assert len(os.listdir(backups)) == (1 if command.saves else 0)


# Text shown to a person

# Each of a terminal's controls: an escape sequence, a carriage return, a line feed with a line
# made up after it, C1 controls (U+009B is a CSI of its own), a raw 0x9b byte where the gateway
# controls the bytes, and every bidirectional control.
HOSTILE = "a\x1b[2J\r\nFAKE\u0085\u009b\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069z"
RAW_CSI = b"\x9b[2J"
FORBIDDEN = set("\x1b\r\x85\x9b\u2028\u2029\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")


def raw_controls(output, kept="\n"):
    """The characters of `output` that a terminal would act on (but those `kept`), and any byte
    that is no UTF-8."""
    text = output.decode("utf-8", errors="surrogateescape")
    return {c for c in text if c in FORBIDDEN or (c < " " and c not in kept) or "\udc80" <= c <= "\udcff"}


def made_up_lines(output, marker="FAKE"):
    return [line for line in output.split(b"\n") if line.startswith(marker.encode())]


HOSTILE_V3 = {
    "id": 1,
    "name": HOSTILE,
    "belongingCriteria": {
        "sender": [
            {"d": HOSTILE, "m": ["spam@bad.example", HOSTILE + "@x.example"], "i": ["192.0.2.0/24", HOSTILE]},
            {"d": "Спам", "m": ["spam@bad.example"]},
            HOSTILE,
            {"d": HOSTILE},
        ],
    },
}
HOSTILE_LEGACY = {
    "id": 2,
    "name": HOSTILE,
    "belongingCriteria": {
        "sender": [
            {"type": "EMailMask", "value": "spam@bad.example"},
            {"type": HOSTILE, "value": HOSTILE},
            {"type": "CIDR", "value": "192.0.2.0/24"},
            HOSTILE,
        ],
        "recipient": [],
    },
}


def rule_words(*words):
    return Command("tarn-rule " + words[0], rule_binary(), words, False)


# A run for each report: the listing of both layouts, the places check names, the apply report,
# and the difference that restore shows.
# The last member says whether the report quotes the rule's hostile text (it shows escaped).
SHOWN_RUNS = [
    ("show v3", rule_words("show", "--id", "1"), True),
    ("show legacy", rule_words("show", "--id", "2"), True),
    ("show a summary", rule_words("show", "--id", "1", "--summary"), True),
    ("check an address in a hostile group", rule_words("check", "--id", "1", "--email", "spam@bad.example"), True),
    ("check an address inside a network", rule_words("check", "--id", "1", "--ip", "192.0.2.7"), True),
    ("check legacy", rule_words("check", "--id", "2", "--email", "spam@bad.example"), False),
    ("apply a delete", rule_words("apply", "--id", "1", "--action", "delete", "--file", "{feed}"), False),
    ("restore a dry run", rule_words("restore", "--id", "1", "--file", "{backup}", "--dry-run"), True),
    ("restore", rule_words("restore", "--id", "1", "--file", "{backup}"), True),
]


@pytest.mark.parametrize("what,command,quotes", SHOWN_RUNS, ids=[w for w, _, _ in SHOWN_RUNS])
def test_reports_show_the_rules_texts_inert(sim, folder, what, command, quotes):
    sim.rules[1] = json.loads(json.dumps(HOSTILE_V3))
    sim.rules[2] = json.loads(json.dumps(HOSTILE_LEGACY))
    with open(folder.feed, "w") as out:
        out.write("spam@bad.example\n")
    result = run(command, folder)
    assert result.returncode in (0, 3), result
    assert sim.wait_idle()
    for output in (result.stdout, result.stderr):
        assert raw_controls(output) == set(), output
        assert made_up_lines(output) == [], output
    assert (b"\\u202e" in result.stdout) == quotes, result.stdout


@pytest.mark.parametrize("name", ["tarn-block", "apply", "restore"])
def test_an_answer_body_on_standard_error_keeps_only_its_line_feeds_and_tabs(sim, folder, name):
    body = b"\x1b[2J\rbad\tcell\nline two " + HOSTILE.encode() + b" " + RAW_CSI + b" \xc2\x9b"
    sim.script(EDIT_RULE, status=500, body=body)
    result = run(by_name(name), folder)
    assert result.returncode == 1, result
    assert raw_controls(result.stdout) == set()  # restore's difference comes first
    assert raw_controls(result.stderr, kept="\n\t") == set()
    assert b"bad\tcell\nline two a\\x1b[2J\\x0d\nFAKE\\u0085" in result.stderr
    assert b"\\x9b[2J \\u009b\n" in result.stderr


def test_a_feed_line_with_a_bidi_control_is_named_inert(sim, folder):
    with open(folder.feed, "wb") as out:
        out.write("ok@good.example\nevil\u202egro.elpmaxe@x\n192.0.2.\u2066\n".encode())
    result = run(by_name("apply"), folder)
    assert result == (
        1,
        b"",
        "в списке адресов неверные строки (2):\n"
        "строка 2: символ смены направления текста внутри адреса: \"evil\\u202egro.elpmaxe@x\"\n"
        "строка 3: символ смены направления текста внутри адреса: \"192.0.2.\\u2066\"\n".encode(),
    )
    assert sim.requests == []


# A save the gateway refuses


def refusing(sim, message):
    answer = {"success": False, "data": None}
    if message is not None:
        answer["message"] = message
    sim.script(EDIT_RULE, status=200, body=json.dumps(answer).encode(), times=None)


@pytest.mark.parametrize("name", ["apply", "restore"])
@pytest.mark.parametrize(
    "message,shown",
    [
        ("Нет прав на изменение правила", "Нет прав на изменение правила"),
        ("x\u009b2J\u202ey", "x\\u009b2J\\u202ey"),
        (None, '{"data":null,"success":false}'),
        (7, '{"data":null,"message":7,"success":false}'),
    ],
)
def test_a_refused_save_ends_the_run_at_once(sim, folder, name, message, shown):
    refusing(sim, message)
    result = run(by_name(name), folder)
    assert result.returncode == 1, result
    assert result.stderr == ("edit-rule: шлюз не сохранил правило: %s\n" % shown).encode()
    assert sim.wait_idle()
    assert len(sim.requests_to(EDIT_RULE)) == 1


def test_a_refused_save_with_a_long_answer_is_cut(sim, folder):
    sim.script(EDIT_RULE, status=200, body=json.dumps({"success": False, "detail": "я" * 5000}).encode(), times=None)
    result = run(by_name("apply"), folder)
    assert result.returncode == 1, result
    prefix = 'edit-rule: шлюз не сохранил правило: {"detail":"'.encode()
    assert result.stderr.startswith(prefix)
    # Cut after 1 KiB of the written answer, where a character begins.
    assert result.stderr == prefix + "я".encode() * ((1024 - len('{"detail":"')) // 2) + "…\n".encode()
    assert len(sim.requests_to(EDIT_RULE)) == 1


def test_tarn_block_prints_a_refusing_answer_as_it_is(sim, folder):
    refusing(sim, "Нет прав")
    result = run(by_name("tarn-block"), folder)
    assert result == (0, '{"data":null,"message":"Нет прав","success":false}\n'.encode(), b"")
    assert len(sim.requests_to(EDIT_RULE)) == 1
