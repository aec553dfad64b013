# SPDX-License-Identifier: Apache-2.0
"""The trace of every change: one syslog line for each tarn-rule run that saves, read from a test
syslog socket that a private mount namespace shows the run as /dev/log; and --backup-dir /
backup_dir, a new 0600 file of the rule as fetched before each save, in a folder that must be the
user's own and closed to other writers."""

import copy
import json
import os
import pwd
import re
import stat
import subprocess

import pytest

import e2e_support
from e2e_support import LOGINS, USER, Run, make_config, rule_binary, sanitizer_env
from syslog_socket import AUTHPRIV, NOTICE, WARNING, parse
from kdc import PRINCIPAL
from ntlm_server import md4

GET_RULE = "/web/api/get-rule"
EDIT_RULE = "/web/api/edit-rule"
NOBODY = 65534

RULE = {
    "id": 1,
    "name": "Правило <&>",
    "priority": 9007199254740993,
    "belongingCriteria": {
        "sender": [
            {"d": "Спам", "m": ["spam@bad.example", "old@bad.example"]},
            {"d": "Фид", "m": ["feed1@feed.example", "feed2@feed.example"], "i": ["192.0.2.1"]},
        ],
        "recipient": [],
    },
}

# Twelve addresses: the line names the first ten and counts the other two.
FEED = ["new%02d@spam.example" % n for n in range(12)]

def quoted(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def listed(texts):
    return "[%s]" % ",".join(quoted(t) for t in texts)


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(RULE)


@pytest.fixture
def runtime(tmp_path):
    folder = tmp_path / "runtime"
    folder.mkdir(mode=0o700)
    return folder


def rule_argv(config, certs, subcommand, *words):
    return [rule_binary(), subcommand, "--config", str(config), "--cacert", certs.ca, *map(str, words)]


def environment(runtime, more=None):
    return {**os.environ, **(more or {}), "XDG_RUNTIME_DIR": str(runtime)}


def feed_bytes(addresses):
    return "".join(a + "\n" for a in addresses).encode()


def forbidden_forms(password):
    """What of the login may never show in a line: the password, its NT hash and the keytab's
    keys (registered by the login's setup), in every form the tool could write them."""
    forms = set()
    for secret in e2e_support.SECRETS:
        forms |= e2e_support.secret_forms(secret)
        forms |= {secret.hex().encode(), secret.hex().upper().encode()}
    nt_hash = md4(password.encode("utf-16-le"))
    forms |= {nt_hash, nt_hash.hex().encode(), nt_hash.hex().upper().encode()}
    return forms


@pytest.mark.parametrize("login", ["local", "ntlm", "kerberos"])
def test_a_saving_run_writes_one_line_naming_who_what_and_the_first_addresses(
        sim, certs, kdc, tmp_path, runtime, syslog, login):
    prepared = LOGINS[login](tmp_path, sim, kdc, 0o600)
    account = {"local": USER, "ntlm": "CORP\\" + USER, "kerberos": PRINCIPAL}[login]
    result, pid = syslog.run(rule_argv(prepared.config, certs, "apply", "--id", 1, "--action", "add"),
                             environment(runtime, prepared.env), input=feed_bytes(FEED))
    assert result.returncode == 0, result
    assert sim.wait_idle()
    datagrams = syslog.datagrams()
    assert len(datagrams) == 1, datagrams
    line = parse(datagrams[0])
    assert (line.facility, line.level, line.pid) == (AUTHPRIV, NOTICE, pid)
    assert line.fields == {
        "result": "saved",
        "command": "apply",
        "rule": "1",
        "user": quoted(pwd.getpwuid(os.getuid()).pw_name),
        "uid": str(os.getuid()),
        "host": quoted(sim.address),
        "account": quoted(account),
        "saves": "1",
        "added": "12",
        "removed": "0",
        "groups_removed": "0",
        "added_first": listed(FEED[:10]),
        "added_rest": "2",
        "removed_first": "[]",
        "removed_rest": "0",
    }
    for form in forbidden_forms(e2e_support.PASSWORD):
        assert form not in datagrams[0], form


def local_config(tmp_path, sim, extra=None):
    sections = {"tarn": {"host": sim.address, "auth_type": "local"},
                "local": {"username": USER, "password": e2e_support.PASSWORD}}
    if extra:
        sections["tarn-rule"] = extra
    return make_config(tmp_path, sections, name="tarn-%d.ini" % len(os.listdir(tmp_path)))


@pytest.fixture
def config(tmp_path, sim):
    return local_config(tmp_path, sim)


def backup_of(rule):
    return json.dumps(rule).encode()


# Each saving subcommand, with what its line counts: (words, input, fields expected).
SAVING_RUNS = [
    ("apply delete", ("apply", "--id", 1, "--action", "delete"), feed_bytes(["old@bad.example", "gone@x.example"]),
     {"command": "apply", "added": "0", "removed": "1", "groups_removed": "0",
      "removed_first": listed(["old@bad.example"])}),
    ("apply scoped delete of a whole group", ("apply", "--id", 1, "--action", "delete", "--desc", "Фид"),
     feed_bytes(["feed1@feed.example", "feed2@feed.example", "192.0.2.1"]),
     {"command": "apply", "removed": "3", "groups_removed": "1"}),
    ("sync", ("sync", "--id", 1, "--desc", "Фид"), feed_bytes(["feed1@feed.example", "a@n.example", "b@n.example"]),
     {"command": "sync", "added": "2", "removed": "2", "groups_removed": "0",
      "added_first": listed(["a@n.example", "b@n.example"]), "removed_first": listed(["feed2@feed.example", "192.0.2.1"])}),
    ("restore", ("restore", "--id", 1, "--file", "-"),
     backup_of({**RULE, "belongingCriteria": {"sender": [{"d": "Спам", "m": ["back\"q@x.example"]}], "recipient": []}}),
     {"command": "restore", "added": "1", "removed": "5", "groups_removed": "1",
      "added_first": listed(['back"q@x.example'])}),
]


@pytest.mark.parametrize("what,words,feed,expected", SAVING_RUNS, ids=[r[0] for r in SAVING_RUNS])
def test_each_saving_subcommand_writes_its_counts(sim, certs, config, runtime, syslog, what, words, feed, expected):
    result, _ = syslog.run(rule_argv(config, certs, *words), environment(runtime), input=feed)
    assert result.returncode == 0, result
    datagrams = syslog.datagrams()
    assert len(datagrams) == 1, datagrams
    fields = parse(datagrams[0]).fields
    assert {name: fields[name] for name in expected} == expected, fields
    assert (fields["result"], fields["saves"]) == ("saved", "1")


# Runs that save nothing: no line, and no log opened at all.
QUIET_RUNS = [
    ("apply --dry-run", ("apply", "--id", 1, "--action", "add", "--dry-run"), feed_bytes(["n@x.example"])),
    ("sync --dry-run", ("sync", "--id", 1, "--desc", "Фид", "--dry-run"), feed_bytes(["n@x.example"])),
    ("restore --dry-run", ("restore", "--id", 1, "--file", "-", "--dry-run"), backup_of({"id": 1, "belongingCriteria": {}})),
    ("apply of what is there", ("apply", "--id", 1, "--action", "add"), feed_bytes(["spam@bad.example"])),
    ("sync to the same", ("sync", "--id", 1, "--desc", "Фид"), feed_bytes(["feed1@feed.example", "feed2@feed.example", "192.0.2.1"])),
    ("a refused sync", ("sync", "--id", 1, "--desc", "Фид", "--max-delete", "0"), feed_bytes(["n@x.example"])),
    ("show", ("show", "--id", 1, "--json"), None),
    ("check", ("check", "--id", 1, "--email", "spam@bad.example"), None),
]


@pytest.mark.parametrize("what,words,feed", QUIET_RUNS, ids=[r[0] for r in QUIET_RUNS])
def test_a_run_that_saves_nothing_writes_no_line(sim, certs, config, runtime, syslog, what, words, feed):
    result, _ = syslog.run(rule_argv(config, certs, *words), environment(runtime), input=feed)
    assert result.returncode in (0, 1), result
    assert sim.requests_to(EDIT_RULE) == []
    assert syslog.datagrams() == []


def test_the_guards_saves_make_one_line(sim, certs, config, runtime, syslog):
    # A rival puts the old rule back right after the first save; the guard saves again.
    sim.after_save(lambda rule_id, saved: sim.rules.__setitem__(rule_id, copy.deepcopy(RULE)), times=1)
    result, _ = syslog.run(rule_argv(config, certs, "apply", "--id", 1, "--action", "add"), environment(runtime),
                           input=feed_bytes(["late@x.example"]))
    assert result.returncode == 0, result
    assert len(sim.requests_to(EDIT_RULE)) == 2
    datagrams = syslog.datagrams()
    assert len(datagrams) == 1, datagrams
    assert parse(datagrams[0]).fields["saves"] == "2"


def test_a_failed_save_writes_a_warning_naming_the_step(sim, certs, config, runtime, syslog):
    sim.script(EDIT_RULE, status=200, body=b'{"success":false,"message":"\xd0\x9d\xd0\xb5\xd1\x82"}', times=None)
    result, _ = syslog.run(rule_argv(config, certs, "apply", "--id", 1, "--action", "add"), environment(runtime),
                           input=feed_bytes(["n@x.example"]))
    assert result.returncode == 1, result
    datagrams = syslog.datagrams()
    assert len(datagrams) == 1, datagrams
    line = parse(datagrams[0])
    assert line.level == WARNING
    assert line.fields == {
        "result": "error", "step": "edit-rule", "command": "apply", "rule": "1",
        "user": quoted(pwd.getpwuid(os.getuid()).pw_name), "uid": str(os.getuid()),
        "host": quoted(sim.address), "account": quoted(USER), "saves": "0",
    }


def test_the_rules_texts_reach_the_line_escaped(sim, certs, config, runtime, syslog):
    hostile = "x\u202e\u0085\x1b[2J\r\nFAKE\"y=z@x.example"
    sim.rules[1]["belongingCriteria"]["sender"][0]["m"].append(hostile)
    result, _ = syslog.run(rule_argv(config, certs, "restore", "--id", 1, "--file", "-"), environment(runtime),
                           input=backup_of(RULE))
    assert result.returncode == 0, result
    [datagram] = syslog.datagrams()
    line = parse(datagram)
    assert line.fields["removed_first"] == '["x\\u202e\\u0085\\x1b[2J\\r\\nFAKE\\"y=z@x.example"]'
    assert not set(line.text) & set("\x1b\r\n\u202e\u0085")


# Backups


def mode_of(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def backups_in(folder):
    return sorted(os.listdir(folder))


BACKUP_NAME = re.compile(r"rule-1-\d{8}T\d{6}Z-\d+-(\d)\.json")


def run_rule(config, certs, runtime, *words, input=None):
    done = subprocess.run(rule_argv(config, certs, *words), input=input,
                          stdin=None if input is not None else subprocess.DEVNULL,
                          capture_output=True, env=sanitizer_env(environment(runtime)), timeout=120)
    run = Run(done.returncode, done.stdout, done.stderr)
    e2e_support.RUNS.append(run)
    return run


def test_a_backup_is_the_rule_before_the_save_as_show_json_wrote_it(sim, certs, config, runtime, tmp_path):
    folder = tmp_path / "backups"
    folder.mkdir(mode=0o700)
    before = run_rule(config, certs, runtime, "show", "--id", 1, "--json")
    assert before.returncode == 0, before
    result = run_rule(config, certs, runtime, "apply", "--id", 1, "--action", "add", "--backup-dir", folder,
                      input=feed_bytes(FEED))
    assert result.returncode == 0, result
    [name] = backups_in(folder)
    assert BACKUP_NAME.fullmatch(name).group(1) == "1", name
    path = folder / name
    assert mode_of(path) == 0o600
    assert path.read_bytes() == before.stdout
    # restore takes it back.
    restored = run_rule(config, certs, runtime, "restore", "--id", 1, "--file", path)
    assert restored.returncode == 0, restored
    assert sim.rules[1] == RULE
    assert len(backups_in(folder)) == 1  # restore had no --backup-dir


def test_each_of_the_guards_saves_gets_a_new_backup(sim, certs, config, runtime, tmp_path):
    folder = tmp_path / "backups"
    folder.mkdir(mode=0o700)
    rival = copy.deepcopy(RULE)
    rival["name"] = "Соперник"
    sim.after_save(lambda rule_id, saved: sim.rules.__setitem__(rule_id, copy.deepcopy(rival)), times=1)
    result = run_rule(config, certs, runtime, "apply", "--id", 1, "--action", "add", "--backup-dir", folder,
                      input=feed_bytes(["late@x.example"]))
    assert result.returncode == 0, result
    assert len(sim.requests_to(EDIT_RULE)) == 2
    names = backups_in(folder)
    assert [BACKUP_NAME.fullmatch(n).group(1) for n in names] == ["1", "2"], names
    first, second = (json.loads((folder / n).read_bytes()) for n in names)
    # Each is the rule as that save's fetch found it, before the run's edit.
    assert first == RULE
    assert second == rival


def test_the_configured_backup_folder_and_the_option_over_it(sim, certs, tmp_path, runtime):
    configured = tmp_path / "configured"
    configured.mkdir(mode=0o750)
    given = tmp_path / "given"
    given.mkdir(mode=0o700)
    config = local_config(tmp_path, sim, {"backup_dir": str(configured)})
    assert run_rule(config, certs, runtime, "sync", "--id", 1, "--desc", "Фид",
                    input=feed_bytes(["a@n.example"])).returncode == 0
    assert len(backups_in(configured)) == 1
    assert run_rule(config, certs, runtime, "restore", "--id", 1, "--file", "-", "--backup-dir", given,
                    input=backup_of(RULE)).returncode == 0
    assert len(backups_in(configured)) == 1
    assert len(backups_in(given)) == 1
    # A dry run checks the folder and writes nothing.
    assert run_rule(config, certs, runtime, "apply", "--id", 1, "--action", "add", "--dry-run",
                    input=feed_bytes(["d@n.example"])).returncode == 0
    assert len(backups_in(configured)) == 1


def unsafe_folders(top):
    """(name, path, problem): folders that must not take backups, made under `top`."""
    cases = []
    for name, mode in (("group-writable", 0o770), ("world-writable", 0o1777)):
        path = top / name
        path.mkdir()
        path.chmod(mode)
        cases.append((name, path, "папка %s открыта на запись другим пользователям (права 0%o)" % (path, mode)))
    other = top / "other-owner"
    other.mkdir(mode=0o700)
    os.chown(other, NOBODY, NOBODY)
    cases.append(("other owner", other, "папка %s принадлежит другому пользователю (uid %d)" % (other, NOBODY)))
    target = top / "target"
    target.mkdir(mode=0o700)
    link = top / "link"
    link.symlink_to(target)
    cases.append(("symlink", link, "%s — символическая ссылка, а не папка" % link))
    plain = top / "plain"
    plain.write_text("x")
    cases.append(("not a folder", plain, "%s не папка" % plain))
    cases.append(("missing", top / "missing", "папки %s нет" % (top / "missing")))
    return cases


@pytest.mark.skipif(os.geteuid() != 0, reason="another user's folder needs chown")
@pytest.mark.parametrize("subcommand", ["apply", "sync", "restore"])
def test_an_unsafe_backup_folder_is_refused_before_anything_is_fetched(sim, certs, tmp_path, runtime, subcommand):
    words = {"apply": ("apply", "--id", 1, "--action", "add"), "sync": ("sync", "--id", 1, "--desc", "Фид"),
             "restore": ("restore", "--id", 1, "--file", "-")}[subcommand]
    input = backup_of(RULE) if subcommand == "restore" else feed_bytes(["n@x.example"])
    top = tmp_path / "folders"
    top.mkdir()
    for name, path, problem in unsafe_folders(top):
        result = run_rule(local_config(tmp_path, sim), certs, runtime, *words, "--backup-dir", path, "--json", input=input)
        assert result.returncode == 1, (name, result)
        assert result.stderr == ("--backup-dir: %s\n" % problem).encode(), name
        assert json.loads(result.stdout)["error"] == {"message": "--backup-dir: " + problem, "step": "options"}
        configured = run_rule(local_config(tmp_path, sim, {"backup_dir": str(path)}), certs, runtime, *words,
                              "--json", input=input)
        assert configured.returncode == 1, (name, configured)
        assert json.loads(configured.stdout)["error"] == {"message": "конфиг: backup_dir: " + problem, "step": "config"}
        assert sim.requests == [], name
        assert not (path.is_dir() and not path.is_symlink() and os.listdir(path)), name
