# SPDX-License-Identifier: Apache-2.0
"""What `tarn-rule show` gives a person looking at a large rule: the groups of one description,
the counts per group (in text and JSON), the listing cut to the width of the terminal it is
written to and left whole in a pipe, and the version of the command."""

import copy
import fcntl
import json
import os
import re
import struct
import subprocess
import termios

import pytest

import e2e_support
from e2e_support import ROOT, Run, rule_binary, run_rule_tool, sanitizer_env

# Two groups that "Фид" names, one whose description only starts with it, a long description,
# a long address and one holding an escape character, and an element that is no group.
V3_RULE = {
    "id": 1,
    "name": "Правило",
    "belongingCriteria": {
        "sender": [
            {"d": "Фид", "m": ["feed@x.example"], "i": ["192.0.2.0/24"]},
            {
                "d": "Инцидент 123: рассылка с поддельных адресов",
                "m": ["averyveryverylongname@phish.example.com", "esc\x1b[31m@x.example"],
            },
            "прочее",
            {"d": "Фид", "i": ["2001:db8::1"]},
            {"d": "Фид [до 2027-01-09]", "m": ["until@x.example"]},
        ],
        "recipient": [],
    },
}
LEGACY_RULE = {
    "id": 2,
    "belongingCriteria": {
        "sender": [{"type": "EMailMask", "value": "a@x.example"}, {"type": "CIDR", "value": "10.0.0.0/8"}],
        "recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
    },
}

WHOLE_LISTING = (
    "правило 1, формат v3, имя Правило\n"
    "1  группа, описание Фид\n"
    "     e-mail  feed@x.example\n"
    "     IP      192.0.2.0/24\n"
    "2  группа, описание Инцидент 123: рассылка с поддельных адресов\n"
    "     e-mail  averyveryverylongname@phish.example.com\n"
    '     e-mail  "esc\\x1b[31m@x.example"\n'
    '3  прочее  "прочее"\n'
    "4  группа, описание Фид\n"
    "     IP      2001:db8::1\n"
    "5  группа, описание Фид [до 2027-01-09]\n"
    "     e-mail  until@x.example\n"
    "итого: групп 4, адресов e-mail 4, IP-адресов 2, прочих элементов 1\n"
).encode()

# The same at 40 columns: every continuation under the column of its value, the escape whole.
LISTING_AT_40 = (
    "правило 1, формат v3, имя Правило\n"
    "1  группа, описание Фид\n"
    "     e-mail  feed@x.example\n"
    "     IP      192.0.2.0/24\n"
    "2  группа, описание Инцидент 123: \n"
    "                    рассылка с \n"
    "                    поддельных адресов\n"
    "     e-mail  averyveryverylongname@phish\n"
    "             .example.com\n"
    '     e-mail  "esc\\x1b[31m@x.example"\n'
    '3  прочее  "прочее"\n'
    "4  группа, описание Фид\n"
    "     IP      2001:db8::1\n"
    "5  группа, описание Фид [до 2027-01-09]\n"
    "     e-mail  until@x.example\n"
    "итого: групп 4, адресов e-mail 4, \n"
    "       IP-адресов 2, прочих элементов 1\n"
).encode()

SUMMARY = (
    "правило 1, формат v3, имя Правило\n"
    "группа  e-mail  IP\n"
    "     1       1   1  описание Фид\n"
    "     2       2   0  описание Инцидент 123: рассылка с поддельных адресов\n"
    "     4       0   1  описание Фид\n"
    "     5       1   0  описание Фид [до 2027-01-09]\n"
    "итого: групп 4, адресов e-mail 4, IP-адресов 2, прочих элементов 1\n"
).encode()

NO_GROUPS_MESSAGE = "в правиле старого формата нет групп, которые назвал бы --desc"
JSON_DESC_MESSAGE = (
    "--desc и --json взаимоисключающие: show --json выводит всё правило, резервную копию для "
    "restore (группы одного описания: --summary --json)"
)


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(V3_RULE)
    sim.rules[2] = copy.deepcopy(LEGACY_RULE)


@pytest.fixture
def show_args(certs, local_config):
    return ["show", "--config", str(local_config), "--cacert", str(certs.ca)]


@pytest.fixture
def on_terminal(sim, tmp_path):
    """Runs tarn-rule with standard output on a terminal of `columns` columns (0: one that
    reports no size); returns the Run with what the terminal got."""
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)

    def run(args, columns, env=None):
        controller, terminal = os.openpty()
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        # Without output processing the terminal passes each line feed on as it is.
        attributes = termios.tcgetattr(terminal)
        attributes[1] &= ~termios.OPOST
        termios.tcsetattr(terminal, termios.TCSANOW, attributes)
        environment = {**os.environ, "XDG_RUNTIME_DIR": str(runtime), **(env or {})}
        if "COLUMNS" not in (env or {}):
            environment.pop("COLUMNS", None)
        process = subprocess.Popen([rule_binary(), *map(str, args)], stdin=subprocess.DEVNULL, stdout=terminal,
                                   stderr=subprocess.PIPE, env=sanitizer_env(environment))
        os.close(terminal)
        shown = b""
        while True:
            try:
                piece = os.read(controller, 65536)
            except OSError:  # the last writer closed the terminal
                break
            if not piece:
                break
            shown += piece
        os.close(controller)
        stderr = process.stderr.read()
        process.wait(timeout=60)
        process.stderr.close()
        result = Run(process.returncode, shown, stderr)
        e2e_support.RUNS.append(result)
        assert sim.wait_idle()
        return result

    return run


@pytest.fixture
def piped(sim, tmp_path):
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700, exist_ok=True)

    def run(args, env=None):
        result = run_rule_tool(*args, env={**os.environ, "XDG_RUNTIME_DIR": str(runtime), **(env or {})})
        assert sim.wait_idle()
        return result

    return run


# --desc and --summary


@pytest.mark.parametrize(
    "args, stdout",
    [
        (["--desc", "Фид"],
         "правило 1, формат v3, имя Правило\n"
         "1  группа, описание Фид\n"
         "     e-mail  feed@x.example\n"
         "     IP      192.0.2.0/24\n"
         "4  группа, описание Фид\n"
         "     IP      2001:db8::1\n"
         "5  группа, описание Фид [до 2027-01-09]\n"
         "     e-mail  until@x.example\n"
         "итого: групп 3, адресов e-mail 2, IP-адресов 2\n"),
        (["--desc", "Нет такого"], "правило 1, формат v3, имя Правило\nитого: групп 0, адресов e-mail 0, IP-адресов 0\n"),
        (["--summary"], SUMMARY.decode()),
        (["--summary", "--desc", "Фид"],
         "правило 1, формат v3, имя Правило\n"
         "группа  e-mail  IP\n"
         "     1       1   1  описание Фид\n"
         "     4       0   1  описание Фид\n"
         "     5       1   0  описание Фид [до 2027-01-09]\n"
         "итого: групп 3, адресов e-mail 2, IP-адресов 2\n"),
        (["--id", "2", "--summary"], "правило 2, формат legacy\nитого: записей 2, CIDR 1, EMailMask 1\n"),
    ],
)
def test_desc_and_summary_in_text(piped, show_args, args, stdout):
    assert piped([*show_args, "--id", "1", *args]) == (0, stdout.encode(), b"")


@pytest.mark.parametrize(
    "args, expected",
    [
        (["--id", "1", "--summary", "--json"],
         {"desc": None, "id": 1, "layout": "v3",
          "groups": [{"desc": "Фид", "emails": 1, "ips": 1, "position": 1},
                     {"desc": "Инцидент 123: рассылка с поддельных адресов", "emails": 2, "ips": 0, "position": 2},
                     {"desc": "Фид", "emails": 0, "ips": 1, "position": 4},
                     {"desc": "Фид [до 2027-01-09]", "emails": 1, "ips": 0, "position": 5}],
          "totals": {"emails": 4, "entries": 0, "groups": 4, "ips": 2, "others": 1}}),
        (["--id", "1", "--summary", "--json", "--desc", "Фид"],
         {"desc": "Фид", "id": 1, "layout": "v3",
          "groups": [{"desc": "Фид", "emails": 1, "ips": 1, "position": 1},
                     {"desc": "Фид", "emails": 0, "ips": 1, "position": 4},
                     {"desc": "Фид [до 2027-01-09]", "emails": 1, "ips": 0, "position": 5}],
          "totals": {"emails": 2, "entries": 0, "groups": 3, "ips": 2, "others": 0}}),
        (["--id", "2", "--summary", "--json"],
         {"desc": None, "id": 2, "layout": "legacy", "groups": [],
          "totals": {"emails": 1, "entries": 2, "groups": 0, "ips": 1, "others": 0}}),
    ],
)
def test_summary_as_json(piped, show_args, args, expected):
    result = piped([*show_args, *args])
    assert (result.returncode, result.stderr) == (0, b""), result
    assert result.stdout.endswith(b"\n") and result.stdout.count(b"\n") == 1
    assert json.loads(result.stdout) == expected


@pytest.mark.parametrize(
    "args, message, step",
    [
        (["--id", "1", "--json", "--desc", "Фид"], JSON_DESC_MESSAGE, "options"),
        (["--id", "1", "--feed", "--summary"], "--feed и --summary взаимоисключающие", None),
        (["--id", "2", "--desc", "x"], NO_GROUPS_MESSAGE, None),
        (["--id", "2", "--summary", "--desc", "x"], NO_GROUPS_MESSAGE, None),
        (["--id", "2", "--summary", "--json", "--desc", "x"], NO_GROUPS_MESSAGE, "options"),
    ],
)
def test_refusals(piped, sim, show_args, args, message, step):
    result = piped([*show_args, *args])
    assert (result.returncode, result.stderr) == (1, message.encode() + b"\n"), result
    if step is None:
        assert result.stdout == b""
    else:
        assert json.loads(result.stdout) == {"error": {"message": message, "step": step}}
    # A refused combination of options is refused before any connection; a legacy rule only
    # shows itself once fetched.
    assert bool(sim.requests) == (args[1] == "2")


def test_json_stays_the_whole_rule_for_restore(piped, show_args, tmp_path):
    backup = piped([*show_args, "--id", "1", "--json"])
    assert backup.returncode == 0 and json.loads(backup.stdout) == V3_RULE


# The width of the terminal


def lines_fit(text, columns):
    # The rule's texts hold no wide character: each code point is a column.
    return all(len(line) <= columns for line in text.decode().split("\n"))


def test_listing_on_a_terminal_is_cut_to_its_width(on_terminal, show_args):
    result = on_terminal([*show_args, "--id", "1"], 40)
    assert result == (0, LISTING_AT_40, b"")
    assert lines_fit(result.stdout, 40)
    # No piece of an escape sequence reaches the terminal raw.
    assert b"\x1b" not in result.stdout


def test_summary_on_a_terminal_is_cut_to_its_width(on_terminal, show_args):
    result = on_terminal([*show_args, "--id", "1", "--summary"], 50)
    assert result == (0, (
        "правило 1, формат v3, имя Правило\n"
        "группа  e-mail  IP\n"
        "     1       1   1  описание Фид\n"
        "     2       2   0  описание Инцидент 123: \n"
        "                    рассылка с поддельных адресов\n"
        "     4       0   1  описание Фид\n"
        "     5       1   0  описание Фид [до 2027-01-09]\n"
        "итого: групп 4, адресов e-mail 4, IP-адресов 2, \n"
        "       прочих элементов 1\n").encode(), b"")
    assert lines_fit(result.stdout, 50)


def test_columns_stand_in_only_for_a_terminal_without_a_size(on_terminal, piped, show_args):
    args = [*show_args, "--id", "1"]
    assert on_terminal(args, 0, env={"COLUMNS": "40"}).stdout == LISTING_AT_40
    assert on_terminal(args, 0).stdout == WHOLE_LISTING
    # The size the terminal reports wins over COLUMNS.
    assert on_terminal(args, 40, env={"COLUMNS": "200"}).stdout == LISTING_AT_40


@pytest.mark.parametrize("env", [None, {"COLUMNS": "20"}])
def test_a_pipe_gets_every_line_whole(piped, show_args, env):
    assert piped([*show_args, "--id", "1"], env=env) == (0, WHOLE_LISTING, b"")
    assert piped([*show_args, "--id", "1", "--summary"], env=env) == (0, SUMMARY, b"")


# The version


def project_version():
    return re.search(r"project\(tarn-block VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)


@pytest.mark.parametrize("args", [["--version"], ["-version"], ["version"]])
def test_version_is_the_projects(args):
    expected = "tarn-rule (tarn-block) %s\n" % project_version()
    assert run_rule_tool(*args) == (0, expected.encode(), b"")


@pytest.mark.parametrize("args, word", [(["version", "--json"], "--json"), (["--version", "show"], "show")])
def test_version_takes_no_other_word(args, word):
    result = run_rule_tool(*args)
    assert result.returncode == 2 and result.stdout == b""
    assert result.stderr.startswith(('лишний аргумент: "%s"\nИспользование: tarn-rule КОМАНДА' % word).encode())
