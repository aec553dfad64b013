# SPDX-License-Identifier: Apache-2.0
"""tarn-rule against the simulator: looking at a rule, checking an address, a whole feed in one
run, undoing from a backup, and concurrent runs that must not lose each other's additions."""

import copy
import json
import os
import subprocess
import threading
import time

import pytest

import e2e_support
from e2e_support import LOGINS, Run, rule_binary, run_rule_tool, run_tool, sanitizer_env

GET_AUTH_INFO = "/web/api/get-auth-info"
GET_RULE = "/web/api/get-rule"
EDIT_RULE = "/web/api/edit-rule"

# Integers beyond 2 to the power 53, a fraction, characters the writer escapes, Cyrillic, and an
# empty group that a delete drops.
V3_RULE = {
    "id": 1,
    "name": "Чёрный список <&>",
    "priority": 9007199254740993,
    "weight": 0.25,
    "belongingCriteria": {
        "sender": [
            {"d": "Спам", "m": ["spam@bad.example", "promo@ads.example"]},
            {"d": "Сети", "i": ["198.51.100.0/24", "2001:db8::/32"]},
            {"d": "Пусто", "m": []},
            {"d": "Один", "m": ["only@one.example"], "x": -9223372036854775808},
        ],
        "recipient": [{"d": "Все", "m": ["*@corp.example"]}],
    },
}

LEGACY_RULE = {
    "id": 2,
    "name": "Старое правило",
    "belongingCriteria": {
        "sender": [{"type": "EMailMask", "value": "spam@bad.example"}, {"type": "CIDR", "value": "192.0.2.7"}],
        "recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
    },
}


def canonical(rule):
    """The rule as the tool's JSON writer writes it (for the numbers of these rules, which Python
    writes the same way)."""
    text = json.dumps(rule, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
    return text.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026").encode()


def senders(sim, rule_id=1):
    return sim.rules[rule_id]["belongingCriteria"]["sender"]


def addresses(sim, key="m", rule_id=1):
    return [item for group in senders(sim, rule_id) if isinstance(group, dict) for item in group.get(key) or []]


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(V3_RULE)
    sim.rules[2] = copy.deepcopy(LEGACY_RULE)


@pytest.fixture
def runtime_env(tmp_path):
    """An environment whose runtime folder is the test's own, so the lock files stay in it."""
    folder = tmp_path / "runtime"
    folder.mkdir(mode=0o700)
    return {**os.environ, "XDG_RUNTIME_DIR": str(folder)}


@pytest.fixture
def rule_tool(sim, certs, local_config, runtime_env):
    """Runs `tarn-rule SUBCOMMAND --config C --cacert CA ARGS` against `sim`; waits until the
    simulator has seen the connections end."""

    def run(subcommand, *args, config=None, env=None, input=None, trust=None):
        trust = ["--cacert", certs.ca] if trust is None else trust
        result = run_rule_tool(subcommand, "--config", config or local_config, *trust, *args,
                               env={**runtime_env, **(env or {})}, input=input)
        assert sim.wait_idle()
        assert result.returncode in (0, 1, 2, 3), result
        assert result.stderr == b"" or result.stderr.endswith(b"\n"), result
        return result

    return run


def paths(sim):
    return [r["path"].split("?", 1)[0] for r in sim.requests]


def logins(sim):
    return paths(sim).count(GET_AUTH_INFO)


# Each subcommand under each login: one login per run, and the run's work done through it.


@pytest.mark.parametrize("login", LOGINS)
def test_every_subcommand_under_each_login(login, tmp_path, sim, certs, kdc, runtime_env, rule_tool):
    prepared = LOGINS[login](tmp_path, sim, kdc, 0o600)
    env = {**runtime_env, **(prepared.env or {})}

    def run(*args, input=None):
        before = len(sim.requests)
        result = rule_tool(*args, config=prepared.config, env=env, input=input)
        assert paths(sim)[before:].count(GET_AUTH_INFO) == 1, result
        return result

    shown = run("show", "--id", "1")
    assert shown.returncode == 0, shown
    assert shown.stdout.startswith("правило 1, формат v3, имя Чёрный список <&>\n".encode())

    backup = run("show", "--id", "1", "--json")
    assert backup == (0, canonical(V3_RULE) + b"\n", b"")

    assert run("check", "--id", "1", "--email", "promo@ads.example").returncode == 0
    assert run("check", "--id", "1", "--email", "new@wave.example").returncode == 3

    applied = run("apply", "--id", "1", "--action", "add", input=b"new@wave.example\n203.0.113.9\n")
    assert applied.returncode == 0, applied
    assert "new@wave.example" in addresses(sim) and "203.0.113.9" in addresses(sim, "i")

    backup_file = tmp_path / "backup.json"
    backup_file.write_bytes(backup.stdout)
    restored = run("restore", "--id", "1", "--file", backup_file)
    assert restored.returncode == 0, restored
    assert sim.rules[1] == V3_RULE


# show --json and restore


def test_restore_gives_back_the_rule_a_mistaken_delete_changed(tmp_path, sim, certs, local_config, rule_tool):
    backup = rule_tool("show", "--id", "1", "--json")
    assert backup.returncode == 0
    backup_file = tmp_path / "backup.json"
    backup_file.write_bytes(backup.stdout)

    # The delete takes the address and also drops the group left empty and the one already empty.
    mistake = run_tool("--config", local_config, "--cacert", certs.ca, "--id", "1", "--action", "delete",
                       "--email", "only@one.example")
    assert mistake.returncode == 0, mistake
    assert [group["d"] for group in senders(sim)] == ["Спам", "Сети"]

    sim.requests.clear()
    preview = rule_tool("restore", "--id", "1", "--file", backup_file, "--dry-run")
    assert preview == (
        0,
        "вернутся адреса: 1\n"
        "  e-mail  only@one.example\n"
        "вернутся группы: 2\n"
        "  Пусто\n"
        "  Один\n".encode(),
        b"",
    )
    assert EDIT_RULE not in paths(sim)

    restored = rule_tool("restore", "--id", "1", "--file", backup_file)
    assert restored.returncode == 0, restored
    assert restored.stdout.endswith('\n{"data":{"id":1},"message":"Правило сохранено","success":true}\n'.encode())
    assert sim.saved[-1] == b'{"id":1,"rule":' + backup.stdout.rstrip(b"\n") + b"}"
    assert sim.rules[1] == V3_RULE
    assert sim.rules[1]["priority"] == 9007199254740993
    again = rule_tool("show", "--id", "1", "--json")
    assert again.stdout == backup.stdout


@pytest.mark.parametrize(
    "content, message",
    [
        (b'{"id":2,"belongingCriteria":{}}', 'резервная копия другого правила: в ней "id" 2, а --id 1'),
        (b'{"id":"1"}', 'резервная копия другого правила: в ней "id" "1", а --id 1'),
        (b"[]", "резервная копия: ожидался один JSON-объект, вывод show --json"),
        (b'{"id":1}\n{"id":1}\n', 'резервная копия: JSON: неожиданный символ "{" (смещение 9)'),
    ],
)
def test_restore_refuses_a_backup_before_connecting(tmp_path, sim, rule_tool, content, message):
    backup_file = tmp_path / "backup.json"
    backup_file.write_bytes(content)
    result = rule_tool("restore", "--id", "1", "--file", backup_file)
    assert result == (1, b"", message.encode() + b"\n")
    assert sim.connections == 0


# check


@pytest.mark.parametrize(
    "args, status, stdout",
    [
        (["--email", "promo@ads.example"], 0, "есть в правиле: группа 1, описание Спам\n"),
        (["--email", "PROMO@ads.example"], 3, "нет в правиле\n"),
        (["--ip", "198.51.100.0/24"], 0, "есть в правиле: группа 2, описание Сети\n"),
        (
            ["--ip", "198.51.100.77"],
            3,
            "нет в правиле\nвходит в сеть 198.51.100.0/24: группа 2, описание Сети\n",
        ),
        (["--ip", "2001:db8:1::5"], 3, "нет в правиле\nвходит в сеть 2001:db8::/32: группа 2, описание Сети\n"),
    ],
)
def test_check_says_where_the_address_is_listed(rule_tool, sim, args, status, stdout):
    result = rule_tool("check", "--id", "1", *args)
    assert result == (status, stdout.encode(), b"")
    assert EDIT_RULE not in paths(sim)


def test_check_on_a_legacy_rule_names_the_entry(rule_tool):
    assert rule_tool("check", "--id", "2", "--ip", "192.0.2.7") == (0, "есть в правиле: запись 2\n".encode(), b"")


@pytest.mark.parametrize(
    "args, status, stderr_start",
    [
        (["--email", "a@b"], 1, "--id обязателен\n"),
        (["--id", "1"], 1, "нужно указать ровно один из --email / --ip\n"),
        (["--id", "1", "--ip", "1.1.1.1", "--insecure"], 1, "--cacert и --insecure взаимоисключающие\n"),
        (["--id", "1", "--mail", "a@b"], 2, "flag provided but not defined: -mail\nИспользование: tarn-rule check "),
        (["--id", "1", "--email", "a@b", "extra"], 2, 'лишний аргумент: "extra"\nИспользование: tarn-rule check '),
        (["--id", "7", "--email", "a@b"], 1, "get-rule: get-rule: неожиданный статус 404\n"),
    ],
)
def test_check_failures_and_refusals(rule_tool, args, status, stderr_start):
    result = rule_tool("check", *args)
    assert result.returncode == status, result
    assert result.stdout == b""
    assert result.stderr.startswith(stderr_start.encode()), result
    if status == 2:
        assert b"\n  -email string\n" in result.stderr


def test_a_failed_login_is_named_as_tarn_block_names_it(tmp_path, sim, make_config, rule_tool):
    config = make_config(tmp_path, {"tarn": {"host": sim.address, "auth_type": "local"},
                                    "local": {"username": "admin", "password": "wrong"}}, name="wrong.ini")
    result = rule_tool("check", "--id", "1", "--email", "a@b", config=config)
    assert result == (1, b"", "логин: user-login: неожиданный статус 401\n".encode())


# apply

MIXED_FEED = (
    "\ufeff# spam wave of the week\r\n"
    "new@wave.example\r\n"
    "  203.0.113.9\t\r\n"
    "\r\n"
    "2001:db8:ffff::1\n"
    "10.20.0.0/16\n"
    "   # a comment after blanks\n"
    "promo@ads.example\n"
    "new@wave.example\n"
    "fe80::/10\n"
).encode()


def test_apply_adds_a_mixed_feed_in_one_save(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", input=MIXED_FEED)
    assert result == (
        0,
        "добавлен  new@wave.example\n"
        "добавлен  203.0.113.9\n"
        "добавлен  2001:db8:ffff::1\n"
        "добавлен  10.20.0.0/16\n"
        "уже есть  promo@ads.example\n"
        "добавлен  fe80::/10\n"
        "итого: добавлено 5, уже были 1; правило сохранено\n".encode(),
        b"",
    )
    assert paths(sim) == [GET_AUTH_INFO, "/web/api/user-login", GET_RULE, EDIT_RULE, GET_RULE]
    groups = senders(sim)
    assert groups[0]["m"] == ["spam@bad.example", "promo@ads.example", "new@wave.example"]
    assert groups[1]["i"] == ["198.51.100.0/24", "2001:db8::/32", "203.0.113.9", "2001:db8:ffff::1",
                              "10.20.0.0/16", "fe80::/10"]


def test_apply_refuses_a_feed_with_an_invalid_line_before_connecting(rule_tool, sim):
    feed = MIXED_FEED + b"not an address\n10.0.0.0/33\n"
    result = rule_tool("apply", "--id", "1", "--action", "add", input=feed)
    assert result == (
        1,
        b"",
        "в списке адресов неверные строки (2):\n"
        'строка 11: пробел внутри адреса: "not an address"\n'
        'строка 12: неверная длина префикса: "10.0.0.0/33"\n'.encode(),
    )
    assert sim.requests == [] and sim.connections == 0


def test_apply_of_an_empty_feed_connects_nowhere(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "delete", input=b"# nothing\r\n\n")
    assert result == (0, b"", "в списке нет ни одного адреса, правило не менялось\n".encode())
    assert sim.connections == 0


# The feed and the backup are files or pipes. A FIFO nobody writes to would read as an empty feed
# and a run that changes nothing, a device as that or as data without end: both are refused.


@pytest.mark.parametrize("args", [["apply", "--action", "add"], ["restore"]])
@pytest.mark.parametrize("kind", ["fifo", "device"])
def test_a_fifo_without_a_writer_or_a_device_is_refused_before_connecting(tmp_path, sim, rule_tool, args, kind):
    path = "/dev/null"
    if kind == "fifo":
        path = str(tmp_path / "feed")
        os.mkfifo(path, 0o600)
    result = rule_tool(args[0], "--id", "1", *args[1:], "--file", path)
    message = "не удалось прочитать --file %s: не обычный файл и не канал с пишущим процессом\n" % path
    assert result == (1, b"", message.encode())
    assert sim.connections == 0


# A shell's `--file <(…)` hands over a pipe by its path, /dev/fd/N, as /dev/stdin does here; its
# writer may have gone before the run opens it, which for an empty feed is no failure.
@pytest.mark.parametrize(
    "feed, stdout, stderr",
    [
        (b"new@wave.example\n", "добавлен  new@wave.example\nитого: добавлено 1, уже были 0; правило сохранено\n", ""),
        (b"", "", "в списке нет ни одного адреса, правило не менялось\n"),
    ],
)
def test_a_feed_from_a_pipe_is_read_by_its_path(rule_tool, sim, feed, stdout, stderr):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--file", "/dev/stdin", input=feed)
    assert result == (0, stdout.encode(), stderr.encode())
    assert ("new@wave.example" in addresses(sim)) == bool(feed)


def test_apply_saves_nothing_when_nothing_changes(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--json",
                       input=b"promo@ads.example\n198.51.100.0/24\n")
    assert result == (
        0,
        b'{"action":"add","answer":null,"attempts":0,"changed":[],"groups_removed":[],"id":1,"layout":"v3",'
        b'"saved":false,"settle_ms":0,'
        b'"unchanged":["promo@ads.example","198.51.100.0/24"]}\n',
        b"",
    )
    # A delete that finds nothing saves nothing either, though it would drop the empty group.
    result = rule_tool("apply", "--id", "1", "--action", "delete", input=b"nobody@nowhere.example\n")
    assert result.returncode == 0
    assert EDIT_RULE not in paths(sim)
    assert sim.rules[1] == V3_RULE


def test_apply_dry_run_makes_no_edit_request(rule_tool, sim, tmp_path):
    feed = tmp_path / "feed.txt"
    feed.write_bytes(b"spam@bad.example\nonly@one.example\nnobody@x.example\n")
    result = rule_tool("apply", "--id", "1", "--action", "delete", "--file", feed, "--dry-run")
    assert result == (
        0,
        "будет удалён  spam@bad.example\n"
        "будет удалён  only@one.example\n"
        "не найден     nobody@x.example\n"
        # The groups the delete would take with it: the one it empties and the one empty before.
        "будет удалена группа 3: Пусто\n"
        "будет удалена группа 4: Один\n"
        "итого: будет удалено 2, не найдено 1; пробный запуск, правило не сохранено\n".encode(),
        b"",
    )
    assert EDIT_RULE not in paths(sim)
    assert sim.rules[1] == V3_RULE


def test_apply_deletes_as_single_deletes_would(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "delete", "--json",
                       input=b"only@one.example\n2001:db8::/32\nspam@bad.example\n")
    assert result.returncode == 0, result
    report = json.loads(result.stdout)
    assert report["changed"] == ["only@one.example", "2001:db8::/32", "spam@bad.example"]
    assert report["saved"] is True and report["attempts"] == 1
    assert report["answer"] == {"data": {"id": 1}, "message": "Правило сохранено", "success": True}
    # The emptied group goes, and so does the group that was empty before.
    assert senders(sim) == [{"d": "Спам", "m": ["promo@ads.example"]}, {"d": "Сети", "i": ["198.51.100.0/24"]}]


def test_apply_to_a_legacy_rule_warns_on_standard_error(rule_tool, sim):
    result = rule_tool("apply", "--id", "2", "--action", "add", "--desc", "Волна", "--json",
                       input=b"new@wave.example\n192.0.2.7\n")
    assert result.returncode == 0, result
    assert result.stderr == "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется\n".encode()
    report = json.loads(result.stdout)
    assert (report["layout"], report["changed"], report["unchanged"]) == ("legacy", ["new@wave.example"], ["192.0.2.7"])
    assert senders(sim, 2)[-1] == {"type": "EMailMask", "value": "new@wave.example"}


# The lost-update guard


def wave(n, count=50):
    return ["w%d-%d@wave.example" % (n, k) for k in range(count)]


def test_concurrent_applies_keep_every_address(sim, certs, local_config, runtime_env):
    feeds = [wave(n) for n in range(8)]
    command = [rule_binary(), "apply", "--config", str(local_config), "--cacert", str(certs.ca),
               "--id", "1", "--action", "add", "--json"]
    runs = [subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env=sanitizer_env(runtime_env)) for _ in feeds]
    for process, feed in zip(runs, feeds):
        process.stdin.write(("\n".join(feed) + "\n").encode())
        process.stdin.close()
    for process in runs:
        stdout, stderr = process.stdout.read(), process.stderr.read()
        e2e_support.RUNS.append(Run(process.wait(timeout=120), stdout, stderr))
    assert sim.wait_idle()
    for run, feed in zip(e2e_support.RUNS, feeds):
        assert run.returncode == 0, run
        assert json.loads(run.stdout)["changed"] == feed
    listed = addresses(sim)
    assert all(address in listed for feed in feeds for address in feed)
    assert len(listed) == len(set(listed)) == 3 + 400


def concurrent_runs(sim, certs, local_config, tmp_path, action, feeds):
    """Runs one apply per feed at once, each with a lock folder of its own, as runs on different
    machines would; returns their runs in feed order."""
    runs = []
    for n, feed in enumerate(feeds):
        runtime = tmp_path / ("machine-%d-%s" % (n, action))
        runtime.mkdir(mode=0o700, exist_ok=True)
        command = [rule_binary(), "apply", "--config", str(local_config), "--cacert", str(certs.ca),
                   "--id", "1", "--action", action, "--json"]
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=sanitizer_env({**os.environ, "XDG_RUNTIME_DIR": str(runtime)}))
        runs.append(process)
    for process, feed in zip(runs, feeds):
        process.stdin.write(("\n".join(feed) + "\n").encode())
        process.stdin.close()
    done = []
    for process in runs:
        stdout, stderr = process.stdout.read(), process.stderr.read()
        done.append(Run(process.wait(timeout=300), stdout, stderr))
    e2e_support.RUNS.extend(done)
    assert sim.wait_idle()
    return done


# Rivals on other machines share no lock: each run's guard alone must keep its change. Two rounds
# of each; a rule of 10,000 groups makes each fetch-to-save window as long as a real rule's.
@pytest.mark.alone
@pytest.mark.skipif(e2e_support.tool_is_sanitized(), reason="timing of many runs; the normal build checks it")
@pytest.mark.parametrize("runs,per_run", [(8, 50), (30, 1)])
def test_runs_on_machines_that_share_no_lock_lose_nothing(sim, certs, local_config, tmp_path, runs, per_run):
    sim.rules[1]["belongingCriteria"]["sender"] = [{"d": "g%d" % n, "m": ["u%d@bulk.example" % n]} for n in range(10000)]
    before = set(addresses(sim))
    for round_number in range(2):
        feeds = [["r%d-%d-%d@wave.example" % (round_number, n, k) for k in range(per_run)] for n in range(runs)]
        for run, feed in zip(concurrent_runs(sim, certs, local_config, tmp_path, "add", feeds), feeds):
            assert run.returncode == 0, run
            assert json.loads(run.stdout)["saved"] is True
        listed = set(addresses(sim))
        missing = [a for feed in feeds for a in feed if a not in listed]
        assert missing == [], "round %d lost %d of %d" % (round_number, len(missing), runs * per_run)
        assert before <= listed
    # And the deletes of what the rounds added, at once again.
    added = sorted(set(addresses(sim)) - before)
    feeds = [added[n::runs] for n in range(runs)]
    for run in concurrent_runs(sim, certs, local_config, tmp_path, "delete", feeds):
        assert run.returncode == 0, run
    assert set(addresses(sim)) == before


def test_a_rival_save_after_the_first_is_repaired_by_a_second_save(rule_tool, sim):
    def rival(rule_id, saved):
        # Another writer fetched before this save and now saves its own addition over it.
        rule = copy.deepcopy(V3_RULE)
        rule["belongingCriteria"]["sender"][0]["m"].append("rival@wave.example")
        sim.rules[rule_id] = rule

    sim.after_save(rival)
    feed = wave(0, 5) + ["203.0.113.50"]
    result = rule_tool("apply", "--id", "1", "--action", "add", "--json", input=("\n".join(feed) + "\n").encode())
    assert result.returncode == 0, result
    report = json.loads(result.stdout)
    assert (report["attempts"], report["changed"]) == (2, feed)
    assert paths(sim).count(EDIT_RULE) == 2
    listed = addresses(sim) + addresses(sim, "i")
    assert all(address in listed for address in feed + ["rival@wave.example"])


def stale_rival(sim, delay):
    """A rival that fetched the rule before the run's first save and saves that older copy, with an
    address of its own, `delay` seconds after it."""
    stale = copy.deepcopy(V3_RULE)
    stale["belongingCriteria"]["sender"][0]["m"].append("rival@wave.example")
    timers = []

    def later(rule_id, saved):
        timer = threading.Timer(delay, lambda: sim.rules.__setitem__(rule_id, copy.deepcopy(stale)))
        timers.append(timer)
        timer.start()

    sim.after_save(later)
    return timers


# Within the settle time (at least 1 s) the run's look comes after the rival's save and repairs
# it; far beyond it, the change is lost after the run reported it saved: the limit that the README
# states (an edit held open elsewhere for longer than the settle time).
@pytest.mark.parametrize("delay,attempts,kept", [(0.6, 2, True), (3.0, 1, False)])
def test_a_rival_saving_an_older_copy_later(rule_tool, sim, delay, attempts, kept):
    timers = stale_rival(sim, delay)
    result = rule_tool("apply", "--id", "1", "--action", "add", "--json", input=b"late@wave.example\n")
    for timer in timers:
        timer.join()
    assert result.returncode == 0, result
    report = json.loads(result.stdout)
    assert (report["saved"], report["attempts"]) == (True, attempts)
    assert report["settle_ms"] >= 1000 * attempts
    assert ("late@wave.example" in addresses(sim)) == kept
    assert "rival@wave.example" in addresses(sim)


def test_a_rival_that_never_stops_ends_the_run_naming_the_addresses(rule_tool, sim):
    sim.after_save(lambda rule_id, saved: sim.rules.__setitem__(rule_id, copy.deepcopy(V3_RULE)), times=None)
    result = rule_tool("apply", "--id", "1", "--action", "add", input=b"a@wave.example\nb@wave.example\n")
    assert result == (
        1,
        b"",
        "правило сохранено 5 раз, но другой запуск снова и снова сохранял его поверх; "
        "не добавлены адреса (2): a@wave.example, b@wave.example\n".encode(),
    )
    assert paths(sim).count(EDIT_RULE) == 5


def test_a_run_waits_for_another_that_holds_the_rules_lock(rule_tool, sim, runtime_env):
    lock_file = os.path.join(runtime_env["XDG_RUNTIME_DIR"], "rule-%s-1.lock" % sim.address.replace(":", "_"))
    holder = subprocess.Popen(["flock", lock_file, "sleep", "1"])
    try:
        while not os.path.exists(lock_file):
            time.sleep(0.01)
        time.sleep(0.2)
        result = rule_tool("apply", "--id", "1", "--action", "add", input=b"late@wave.example\n")
    finally:
        holder.wait()
    assert result.returncode == 0, result
    assert result.stderr == "правило 1 сейчас меняет другой запуск tarn-rule, ждём его\n".encode()


def test_an_unsafe_runtime_folder_is_passed_over_for_a_private_one(rule_tool, tmp_path, sim):
    shared = tmp_path / "shared"
    shared.mkdir(mode=0o777)
    shared.chmod(0o777)
    result = rule_tool("apply", "--id", "1", "--action", "add", input=b"a@wave.example\n",
                       env={"XDG_RUNTIME_DIR": str(shared)})
    assert result.returncode == 0, result
    assert list(shared.iterdir()) == []
    assert os.path.exists("/tmp/tarn-rule-%d/rule-%s-1.lock" % (os.geteuid(), sim.address.replace(":", "_")))


@pytest.fixture
def shared_lock(tmp_path, sim, make_config):
    """A lock folder that the configuration names for a group of administrators, and that
    configuration."""
    folder = tmp_path / "locks"
    folder.mkdir()
    folder.chmod(0o2770)
    config = make_config(tmp_path, {
        "tarn": {"host": sim.address, "auth_type": "local"},
        "local": {"username": e2e_support.USER, "password": e2e_support.PASSWORD},
        "tarn-rule": {"lock_dir": str(folder)},
    }, name="shared.ini")
    return folder, config


def test_administrators_with_their_own_runtime_folders_share_the_configured_lock(
        rule_tool, sim, shared_lock, tmp_path):
    folder, config = shared_lock
    path = rule_tool("lock-path", "--id", "1", config=config, trust=[])
    lock_file = str(folder / ("rule-%s-1.lock" % sim.address.replace(":", "_")))
    assert path == (0, (lock_file + "\n").encode(), b"")
    # Another administrator's tarn-block, serialised as the README shows, holds it meanwhile.
    holder = subprocess.Popen(["flock", lock_file, "sleep", "1"])
    try:
        while not os.path.exists(lock_file):
            time.sleep(0.01)
        time.sleep(0.2)
        other = tmp_path / "other-runtime"
        other.mkdir(mode=0o700)
        result = rule_tool("apply", "--id", "1", "--action", "add", input=b"late@wave.example\n",
                           config=config, env={"XDG_RUNTIME_DIR": str(other)})
    finally:
        holder.wait()
    assert result.returncode == 0, result
    assert result.stderr == "правило 1 сейчас меняет другой запуск tarn-rule, ждём его\n".encode()
    assert list(other.iterdir()) == []


def test_a_configured_lock_folder_that_is_unsafe_stops_the_run(rule_tool, sim, shared_lock):
    folder, config = shared_lock
    folder.chmod(0o1777)
    result = rule_tool("apply", "--id", "1", "--action", "add", input=b"a@wave.example\n", config=config)
    assert result == (
        1, b"", ("блокировка правила: папка %s открыта на запись всем (права 01777)\n" % folder).encode())
    assert EDIT_RULE not in paths(sim)


# The command line


@pytest.mark.parametrize("args", [["-h"], ["--help"], ["help"]])
def test_help_lists_the_subcommands(args):
    result = run_rule_tool(*args)
    assert result.returncode == 0 and result.stderr == b""
    assert result.stdout.startswith("Использование: tarn-rule КОМАНДА".encode())
    for name in (b"show", b"check", b"apply", b"restore"):
        assert b"\n  " + name + b" " in result.stdout


@pytest.mark.parametrize("args", [["apply", "-h"], ["help", "apply"], ["apply", "--id", "1", "--help"]])
def test_subcommand_help_lists_its_options(args):
    result = run_rule_tool(*args)
    assert result.returncode == 0 and result.stderr == b""
    assert result.stdout.startswith("Использование: tarn-rule apply ".encode())
    assert "  -dry-run\n    \tНичего не сохранять".encode() in result.stdout


@pytest.mark.parametrize(
    "args, message",
    [([], "не указана команда"), (["block"], 'неизвестная команда: "block"'), (["--config", "c"], 'неизвестная команда: "--config"')],
)
def test_a_command_line_without_a_subcommand_is_refused(args, message):
    result = run_rule_tool(*args)
    assert result.returncode == 2 and result.stdout == b""
    assert result.stderr.startswith(message.encode() + "\nИспользование: tarn-rule КОМАНДА".encode())
