# SPDX-License-Identifier: Apache-2.0
"""The modules of tarn.gateway without a gateway: each runs in-process under AnsibleModule against a
stand-in for tarn-rule that records its command line and standard input and answers with a
canned report or failure. Checked: the command line that the options make, the result that each
report makes (changed exactly when an address is added or removed), the diff, the failures, and
rule_info's reading of both rule layouts."""

import json
import sys
from types import SimpleNamespace

import pytest
from ansible.module_utils import basic

from ansible_support import collections_folder

CONFIG = "/etc/tarn/gw.conf"
TARGET = ["--config=" + CONFIG, "--id=42"]

# Writes its command line and standard input (when it would read the feed from there) to the log,
# then answers as the test told it: standard output, standard error, and the exit status (a
# negative one: ended by that signal).
STAND_IN = """#!/usr/bin/python3
import json, os, sys
args = sys.argv[1:]
reads_feed = args[0] != "show" and not any(arg.startswith("--file=") for arg in args)
with open(%(log)r, "a", encoding="utf-8") as log:
    log.write(json.dumps({"args": args, "stdin": sys.stdin.read() if reads_feed else None}) + "\\n")
with open(%(answers)r, encoding="utf-8") as answers:
    answer = json.load(answers)[args[0]]
sys.stdout.write(answer["out"])
sys.stderr.write(answer["err"])
sys.stdout.flush()
if answer["rc"] < 0:
    os.kill(os.getpid(), -answer["rc"])
sys.exit(answer["rc"])
"""


class StandIn:
    def __init__(self, folder):
        self.log = folder / "calls.jsonl"
        self.answers_file = folder / "answers.json"
        self.answers = {}
        self.path = folder / "tarn-rule"
        self.path.write_text(STAND_IN % {"log": str(self.log), "answers": str(self.answers_file)})
        self.path.chmod(0o755)

    def answer(self, subcommand, report=None, rc=0, out=None, err=""):
        if out is None:
            out = json.dumps(report, ensure_ascii=False) + "\n"
        self.answers[subcommand] = dict(out=out, err=err, rc=rc)
        self.answers_file.write_text(json.dumps(self.answers))

    @property
    def calls(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines()]


@pytest.fixture(scope="module")
def modules(tmp_path_factory):
    root = str(collections_folder(tmp_path_factory.mktemp("collections")))
    sys.path.insert(0, root)
    from ansible_collections.tarn.gateway.plugins.modules import rule_info, sender_list

    yield SimpleNamespace(sender_list=sender_list, rule_info=rule_info)
    sys.path.remove(root)


@pytest.fixture
def tarn_rule(tmp_path):
    return StandIn(tmp_path)


@pytest.fixture
def run(modules, tarn_rule, capsys, tmp_path):
    """Runs a module's main() with `params` (and the stand-in as its binary); returns its result."""

    def run_module(name, check=False, diff=False, **params):
        args = {"config": CONFIG, "rule_id": 42, "binary": str(tarn_rule.path), **params,
                "_ansible_check_mode": check, "_ansible_diff": diff, "_ansible_remote_tmp": str(tmp_path),
                "_ansible_keep_remote_files": False}
        basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": args}).encode()
        with pytest.raises(SystemExit) as ended:
            getattr(modules, name).main()
        result = json.loads(capsys.readouterr().out)
        assert (ended.value.code != 0) == bool(result.get("failed")), result
        return result

    return run_module


def apply_report(action="add", changed=(), unchanged=(), saved=None, groups_removed=()):
    saved = bool(changed) if saved is None else saved
    return {"action": action, "answer": {"success": True} if saved else None, "attempts": 1 if saved else 0,
            "changed": list(changed), "groups_removed": list(groups_removed), "id": 42, "layout": "v3",
            "saved": saved, "settle_ms": 1200 if saved else 0, "unchanged": list(unchanged)}


def sync_report(added=(), removed=(), kept=(), saved=None, groups_removed=()):
    saved = bool(added or removed) if saved is None else saved
    return {"action": "sync", "added": list(added), "answer": {"success": True} if saved else None,
            "attempts": 1 if saved else 0, "desc": "Фид", "groups_removed": list(groups_removed), "id": 42,
            "kept": list(kept), "layout": "v3", "removed": list(removed), "saved": saved,
            "settle_ms": 1200 if saved else 0}


# The command line


@pytest.mark.parametrize("params,check,subcommand,args,stdin", [
    (dict(addresses=["a@x.example", "192.0.2.1"], desc="Фид"), False,
     "apply", TARGET + ["--action=add", "--desc=Фид", "--json"], "a@x.example\n192.0.2.1\n"),
    (dict(src="/srv/feed.txt", state="absent", cacert="/etc/tarn/ca.pem"), False,
     "apply", TARGET + ["--cacert=/etc/tarn/ca.pem", "--action=delete", "--file=/srv/feed.txt", "--json"], None),
    # Values go as written, never expanded by a shell or as ~ and $; an empty list is still a pipe.
    (dict(addresses=[], state="exact", desc="$HOME ~x", max_delete=0, allow_empty=True, insecure=True), True,
     "sync", TARGET + ["--insecure", "--desc=$HOME ~x", "--max-delete=0", "--allow-empty", "--dry-run", "--json"],
     "\n"),
    (dict(addresses=["-x@x.example"], state="present"), True,
     "apply", TARGET + ["--action=add", "--dry-run", "--json"], "-x@x.example\n"),
])
def test_the_options_make_the_command_line(run, tarn_rule, params, check, subcommand, args, stdin):
    tarn_rule.answer(subcommand, sync_report() if subcommand == "sync" else apply_report())
    result = run("sender_list", check=check, **params)
    assert result["changed"] is False, result
    assert tarn_rule.calls == [{"args": [subcommand] + args, "stdin": stdin}]


def test_tarn_rule_is_found_on_path_without_binary(modules, tarn_rule, capsys, tmp_path, monkeypatch):
    monkeypatch.setenv("PATH", "%s:/usr/bin:/bin" % tarn_rule.path.parent)
    tarn_rule.answer("show", {"id": 42})
    basic._ANSIBLE_ARGS = json.dumps({"ANSIBLE_MODULE_ARGS": {"config": CONFIG, "rule_id": 42}}).encode()
    with pytest.raises(SystemExit):
        modules.rule_info.main()
    assert json.loads(capsys.readouterr().out)["layout"] == "v3"
    assert [call["args"][0] for call in tarn_rule.calls] == ["show"]


# From the report to the result


@pytest.mark.parametrize("state,check,report,expected", [
    ("present", False, apply_report(changed=["a@x.example"], unchanged=["b@x.example"]),
     dict(changed=True, added=["a@x.example"], removed=[], unchanged=["b@x.example"], saved=True, attempts=1,
          answer={"success": True}, layout="v3", groups_removed=[])),
    ("present", False, apply_report(unchanged=["b@x.example"]),
     dict(changed=False, added=[], removed=[], unchanged=["b@x.example"], saved=False, attempts=0, answer=None)),
    ("absent", False, apply_report("delete", changed=["a@x.example"], unchanged=["z@x.example"],
                                   groups_removed=[{"desc": "Фид", "position": 2}]),
     dict(changed=True, added=[], removed=["a@x.example"], unchanged=["z@x.example"],
          groups_removed=[{"desc": "Фид", "position": 2}])),
    ("absent", True, apply_report("delete", changed=["a@x.example"], saved=False),
     dict(changed=True, removed=["a@x.example"], saved=False, attempts=0)),
    ("exact", False, sync_report(kept=["a@x.example"]),
     dict(changed=False, added=[], removed=[], kept=["a@x.example"], saved=False)),
    ("exact", False, sync_report(removed=["x@x.example"], kept=["a@x.example"]),
     dict(changed=True, added=[], removed=["x@x.example"], kept=["a@x.example"], saved=True)),
    ("exact", True, sync_report(added=["n@x.example"], saved=False),
     dict(changed=True, added=["n@x.example"], removed=[], kept=[], saved=False, attempts=0)),
])
def test_the_report_makes_the_result(run, tarn_rule, state, check, report, expected):
    tarn_rule.answer("sync" if state == "exact" else "apply", report)
    result = run("sender_list", check=check, addresses=["a@x.example"], state=state, desc="Фид")
    assert {key: result.get(key) for key in expected} == expected
    assert ("kept" in result, "unchanged" in result) == (state == "exact", state != "exact")
    assert "diff" not in result and "warnings" not in result


def test_a_notice_on_standard_error_is_a_warning(run, tarn_rule):
    tarn_rule.answer("apply", apply_report(), err="в списке нет ни одного адреса, правило не менялось\n")
    result = run("sender_list", addresses=[])
    assert result["warnings"] == ["в списке нет ни одного адреса, правило не менялось"]


# The diff

RULE = {"id": 42, "belongingCriteria": {"recipient": [], "sender": [
    {"d": "Вручную", "m": ["hand@x.example"]},
    {"d": "Фид", "m": ["a@x.example", "b@x.example", 7], "i": ["192.0.2.0/24"]},
    {"d": "Фид", "i": ["198.51.100.1"]},
]}}
LEGACY_RULE = {"id": 42, "belongingCriteria": {"recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
                                               "sender": [{"type": "EMailMask", "value": "a@x.example"}]}}
MANAGED = "правило 42, группы \"Фид\""
NAMED = "правило 42, названные адреса"


@pytest.mark.parametrize("state,desc,rule,report,before,after,header", [
    # The managed groups' addresses before the run, and after it as the report says.
    ("exact", "Фид", RULE, sync_report(added=["n@x.example"], removed=["b@x.example", "198.51.100.1"],
                                        kept=["a@x.example", "hand@x.example", "192.0.2.0/24"]),
     "192.0.2.0/24\n198.51.100.1\na@x.example\nb@x.example\n", "192.0.2.0/24\na@x.example\nn@x.example\n", MANAGED),
    ("present", "Фид", RULE, apply_report(changed=["n@x.example"], unchanged=["hand@x.example"]),
     "192.0.2.0/24\n198.51.100.1\na@x.example\nb@x.example\n",
     "192.0.2.0/24\n198.51.100.1\na@x.example\nb@x.example\nn@x.example\n", MANAGED),
    ("absent", "Фид", RULE, apply_report("delete", changed=["a@x.example"], unchanged=["hand@x.example"]),
     "192.0.2.0/24\n198.51.100.1\na@x.example\nb@x.example\n", "192.0.2.0/24\n198.51.100.1\nb@x.example\n",
     MANAGED),
    # Without desc, or in a legacy rule, which has no groups: the named addresses that are listed.
    ("present", None, None, apply_report(changed=["n@x.example"], unchanged=["a@x.example"]),
     "a@x.example\n", "a@x.example\nn@x.example\n", NAMED),
    ("absent", None, None, apply_report("delete", changed=["a@x.example"], unchanged=["z@x.example"]),
     "a@x.example\n", "", NAMED),
    ("present", "Фид", LEGACY_RULE, apply_report(changed=["n@x.example"], unchanged=["a@x.example"]),
     "a@x.example\n", "a@x.example\nn@x.example\n", NAMED),
])
def test_diff_mode_shows_the_sorted_lists_before_and_after(run, tarn_rule, state, desc, rule, report, before, after,
                                                            header):
    subcommand = "sync" if state == "exact" else "apply"
    tarn_rule.answer(subcommand, report)
    if rule is not None:
        tarn_rule.answer("show", rule)
    result = run("sender_list", diff=True, addresses=["n@x.example"], state=state, desc=desc)
    assert result["diff"] == {"before": before, "after": after, "before_header": header, "after_header": header}
    # The rule is read first, and only where the managed groups are wanted.
    assert [call["args"][0] for call in tarn_rule.calls] == (["show"] if desc else []) + [subcommand]


# Failures


@pytest.mark.parametrize("rc,out,err,msg,step", [
    (1, '{"error":{"message":"логин: 401","step":"login"}}\n', "логин: 401\n", "логин: 401", "login"),
    (1, '{"error":{"message":"в списке адресов неверные строки (1):\\nстрока 1: x","step":"feed"}}\n',
     "в списке адресов неверные строки (1):\nстрока 1: x\n", "в списке адресов неверные строки (1):\nстрока 1: x",
     "feed"),
    (2, "", "flag provided but not defined: -max-delete\nИспользование: tarn-rule sync ...\n",
     "flag provided but not defined: -max-delete", "options"),
    (1, "", "что-то сломалось\n", "что-то сломалось", None),
    (1, '{"error":"not the form"}\n', "что-то сломалось\n", "что-то сломалось", None),
    (-9, "", "", "tarn-rule завершён сигналом 9", None),
    (0, "не JSON\n", "", "tarn-rule: нет отчёта JSON на стандартном выводе: 'не JSON\\n'", None),
    (0, '{"action":"add","changed":[]}\n', "",
     "tarn-rule apply: в отчёте нет attempts, unchanged, saved, answer, layout, groups_removed "
     "(другая версия tarn-rule?)", None),
], ids=["json-form", "multi-line", "command-line-refused", "no-json", "other-json", "signal", "not-json",
        "members-missing"])
def test_a_failure_fails_the_task_with_message_step_and_status(run, tarn_rule, rc, out, err, msg, step):
    tarn_rule.answer("apply", rc=rc, out=out, err=err)
    result = run("sender_list", addresses=["a@x.example"])
    assert (result["failed"], result["msg"], result["step"], result["rc"]) == (True, msg, step, rc)
    assert not result.get("changed")


def test_a_failure_to_read_the_rule_for_the_diff_saves_nothing(run, tarn_rule):
    tarn_rule.answer("show", rc=1, out='{"error":{"message":"get-rule: 404","step":"get-rule"}}\n')
    result = run("sender_list", diff=True, addresses=["a@x.example"], state="exact", desc="Фид")
    assert (result["msg"], result["step"], result["rc"]) == ("get-rule: 404", "get-rule", 1)
    assert [call["args"][0] for call in tarn_rule.calls] == ["show"]


@pytest.mark.parametrize("params,msg", [
    (dict(addresses=["a@x.example", "b@x.example\nc@x.example"]),
     'addresses: элемент 2 не адрес одной строкой: "b@x.example\\nc@x.example"'),
    (dict(addresses=["  "]), 'addresses: элемент 1 не адрес одной строкой: "  "'),
    (dict(addresses=[" # x@x.example"]), 'addresses: элемент 1 не адрес одной строкой: " # x@x.example"'),
    (dict(addresses=["a@x.example"], max_delete=0), "max_delete только при state=exact"),
    (dict(addresses=["a@x.example"], state="absent", allow_empty=True), "allow_empty только при state=exact"),
    (dict(addresses=["a@x.example"], desc=""), "desc не может быть пустым"),
    (dict(addresses=["a@x.example"], state="exact"), "state is exact but all of the following are missing: desc"),
    (dict(addresses=["a@x.example"], src="/srv/feed.txt"), "parameters are mutually exclusive: addresses|src"),
    (dict(), "one of the following is required: addresses, src"),
], ids=["line-break", "blank", "comment", "max-delete", "allow-empty", "empty-desc", "exact-without-desc",
        "addresses-and-src", "no-feed"])
def test_options_that_make_no_feed_or_no_run_fail_before_tarn_rule(run, tarn_rule, params, msg):
    result = run("sender_list", **params)
    assert (result["failed"], result["msg"]) == (True, msg)
    assert tarn_rule.calls == []


# rule_info


@pytest.mark.parametrize("rule,expected", [
    ({"id": 42, "name": "Спам", "belongingCriteria": {"recipient": [], "sender": [
        {"d": "Фид", "m": ["a@x.example", 7, None], "i": ["192.0.2.0/24"], "x": 1},
        "прочее",
        {"m": ["b@x.example"]},
        {"d": 5, "i": "not a list"},
        {"d": "без адресов"},
    ]}},
     dict(layout="v3", name="Спам", entries=[], groups=[
         {"position": 1, "desc": "Фид", "emails": ["a@x.example"], "ips": ["192.0.2.0/24"]},
         {"position": 3, "desc": None, "emails": ["b@x.example"], "ips": []},
         {"position": 4, "desc": None, "emails": [], "ips": []},
     ], counts={"groups": 3, "entries": 0, "emails": 2, "ips": 1, "others": 2})),
    # The first recipient decides the layout: an object with "type" (even null) makes it legacy.
    ({"id": 42, "name": 7, "belongingCriteria": {"recipient": [{"type": None}, "x"], "sender": [
        {"type": "EMailMask", "value": "a@x.example"}, {"type": "CIDR", "value": "10.0.0.0/8"},
        {"type": "Other", "value": "zzz"}, {"value": 5}, "прочее"]}},
     dict(layout="legacy", entries=[
         {"position": 1, "type": "EMailMask", "value": "a@x.example"},
         {"position": 2, "type": "CIDR", "value": "10.0.0.0/8"},
         {"position": 3, "type": "Other", "value": "zzz"},
         {"position": 4, "type": None, "value": 5},
     ], groups=[], counts={"groups": 0, "entries": 4, "emails": 1, "ips": 1, "others": 1})),
    ({"id": 42, "belongingCriteria": {"recipient": ["x", {"type": "EMailMask"}], "sender": [
        {"type": "EMailMask", "value": "a@x.example"}]}},
     dict(layout="v3", groups=[], entries=[], counts={"groups": 0, "entries": 0, "emails": 0, "ips": 0, "others": 1})),
    ({"id": 42, "belongingCriteria": None},
     dict(layout="v3", groups=[], entries=[], counts={"groups": 0, "entries": 0, "emails": 0, "ips": 0, "others": 0})),
])
def test_rule_info_reads_both_layouts(run, tarn_rule, rule, expected):
    tarn_rule.answer("show", rule)
    result = run("rule_info", check=True)
    assert {key: result.get(key) for key in expected} == expected
    assert ("name" in result) == ("name" in expected)
    assert (result["changed"], result["id"]) == (False, 42)
    assert tarn_rule.calls == [{"args": ["show"] + TARGET + ["--json"], "stdin": None}]


def test_rule_info_fails_with_the_step(run, tarn_rule):
    tarn_rule.answer("show", rc=1, out='{"error":{"message":"конфиг: нет файла","step":"config"}}\n')
    result = run("rule_info")
    assert (result["failed"], result["msg"], result["step"], result["rc"]) == (True, "конфиг: нет файла", "config", 1)


@pytest.mark.parametrize("name", ["sender_list", "rule_info"])
def test_every_option_is_documented_as_declared(modules, name):
    import yaml

    module = getattr(modules, name)
    documented = yaml.safe_load(module.DOCUMENTATION)["options"]
    declared = module.argument_spec() if name == "sender_list" else modules.rule_info.target_options()
    assert set(documented) == set(declared)
    for option, declaration in declared.items():
        doc = documented[option]
        assert (doc.get("type"), doc.get("required", False), doc.get("default"), doc.get("choices"),
                doc.get("elements")) == (declaration.get("type"), declaration.get("required", False), declaration.get("default"),
                                         declaration.get("choices"), declaration.get("elements")), option
