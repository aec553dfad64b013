# SPDX-License-Identifier: Apache-2.0
"""tarn-rule's outputs for programs against the simulator: the JSON forms of check and restore,
the feed form of show, the report of an empty feed, and a failure as one JSON line naming its
step."""

import copy
import json

import pytest


V3_RULE = {
    "id": 1,
    "name": "Правило",
    "enabled": True,
    "belongingCriteria": {
        "sender": [
            {"d": "Ручной", "m": ["hand@x.example", "both@x.example"]},
            {"d": "Фид", "m": ["feed@x.example", "both@x.example"], "i": ["192.0.2.0/24"]},
            "прочее",
            {"d": "Фид", "i": ["2001:db8::1"]},
        ],
        "recipient": [],
    },
}
LEGACY_RULE = {
    "id": 2,
    "belongingCriteria": {
        "sender": [{"type": "EMailMask", "value": "a@x.example"}, {"type": "CIDR", "value": "10.0.0.0/8"},
                   {"type": "Other", "value": "zzz"}],
        "recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
    },
}


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(V3_RULE)
    sim.rules[2] = copy.deepcopy(LEGACY_RULE)


def one_json_line(output):
    assert output.endswith(b"\n") and output.count(b"\n") == 1, output
    return json.loads(output)


@pytest.mark.parametrize(
    "args,status,expected",
    [
        (["--email", "both@x.example"], 0,
         {"address": "both@x.example", "equivalent": [], "id": 1, "kind": "email", "layout": "v3", "listed": True,
          "networks": [], "places": [{"desc": "Ручной", "position": 1}, {"desc": "Фид", "position": 2}]}),
        (["--ip", "192.0.2.7"], 3,
         {"address": "192.0.2.7", "equivalent": [], "id": 1, "kind": "ip", "layout": "v3", "listed": False,
          "networks": [{"desc": "Фид", "network": "192.0.2.0/24", "position": 2}], "places": []}),
    ],
)
def test_check_json(rule_tool, args, status, expected):
    result = rule_tool("check", "--id", "1", "--json", *args)
    assert (result.returncode, result.stderr) == (status, b"")
    assert one_json_line(result.stdout) == expected


def test_check_json_of_a_legacy_rule(rule_tool):
    result = rule_tool("check", "--id", "2", "--json", "--ip", "10.1.2.3")
    assert one_json_line(result.stdout)["networks"] == [{"network": "10.0.0.0/8", "position": 2, "type": "CIDR"}]


def test_restore_json_names_the_difference_and_the_members(rule_tool, sim, tmp_path):
    backup = copy.deepcopy(V3_RULE)
    del backup["enabled"]
    backup["action"] = "accept"
    backup["belongingCriteria"]["sender"][0]["m"] = ["hand@x.example", "old@x.example"]
    path = tmp_path / "backup.json"
    path.write_text(json.dumps(backup))
    dry = rule_tool("restore", "--id", "1", "--file", path, "--dry-run", "--json")
    report = one_json_line(dry.stdout)
    assert report == {
        "answer": None, "back": ["old@x.example"], "gone": [], "groups_back": [], "groups_gone": [], "id": 1,
        "members": [{"change": "added", "name": "action"}, {"change": "removed", "name": "enabled"}],
        "saved": False,
    }
    text = rule_tool("restore", "--id", "1", "--file", path, "--dry-run")
    assert text.stdout.decode().endswith(
        "появится поле action\nпропадёт поле enabled\n")
    saved = rule_tool("restore", "--id", "1", "--file", path, "--json")
    assert one_json_line(saved.stdout)["saved"] is True
    assert sim.rules[1] == backup


@pytest.mark.parametrize("backup", [{}, {"id": 1, "belongingCriteria": []}, {"id": 1, "name": "x"}])
def test_restore_refuses_a_backup_that_is_no_rule_unless_forced(rule_tool, sim, tmp_path, backup):
    path = tmp_path / "backup.json"
    path.write_text(json.dumps(backup))
    refused = rule_tool("restore", "--id", "1", "--file", path)
    assert refused == (1, b"", 'резервная копия: нет объекта "belongingCriteria", это не копия правила '
                               '(--force сохранит её всё равно)\n'.encode())
    assert sim.requests == []
    forced = rule_tool("restore", "--id", "1", "--file", path, "--force")
    assert forced.returncode == 0, forced
    assert sim.rules[1] == backup


def test_show_feed_lists_the_addresses_once_in_rule_order(rule_tool):
    every = rule_tool("show", "--id", "1", "--feed")
    assert every == (0, b"hand@x.example\nboth@x.example\nfeed@x.example\n192.0.2.0/24\n2001:db8::1\n", b"")
    managed = rule_tool("show", "--id", "1", "--feed", "--desc", "Фид")
    assert managed.stdout == b"feed@x.example\nboth@x.example\n192.0.2.0/24\n2001:db8::1\n"
    legacy = rule_tool("show", "--id", "2", "--feed")
    assert legacy.stdout == b"a@x.example\n10.0.0.0/8\n"
    refused = rule_tool("show", "--id", "2", "--feed", "--desc", "Фид")
    assert refused == (1, b"", "в правиле старого формата нет групп, которые назвал бы --desc\n".encode())


def test_show_feed_writes_nothing_when_an_address_would_not_read_back(rule_tool, sim):
    sim.rules[1]["belongingCriteria"]["sender"][0]["m"] += ["#hash@x.example", "no-at-sign", " lead@x.example"]
    result = rule_tool("show", "--id", "1", "--feed")
    assert result.returncode == 1
    assert result.stdout == b""
    assert result.stderr.decode() == (
        'адреса правила не записать списком (3): "#hash@x.example" (не записать строкой списка), '
        '"no-at-sign" (не адрес e-mail и не IP-адрес), " lead@x.example" (не записать строкой списка)\n')


def test_show_feed_round_trips_through_apply(rule_tool, sim):
    feed = rule_tool("show", "--id", "1", "--feed").stdout
    again = rule_tool("apply", "--id", "1", "--action", "add", "--json", input=feed)
    report = one_json_line(again.stdout)
    assert (report["saved"], report["changed"]) == (False, [])


def test_an_empty_feed_still_reports_in_json(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "delete", "--json", input=b"# nothing\n")
    assert result.stderr == "в списке нет ни одного адреса, правило не менялось\n".encode()
    assert one_json_line(result.stdout) == {
        "action": "delete", "answer": None, "attempts": 0, "changed": [], "groups_removed": [], "id": 1, "layout": None,
        "saved": False, "settle_ms": 0, "unchanged": []}
    assert sim.requests == []


def json_failure(result, step):
    assert result.returncode == 1, result
    line = one_json_line(result.stdout)
    assert line == {"error": {"message": result.stderr.decode().rstrip("\n"), "step": step}}


@pytest.mark.parametrize(
    "subcommand,args,step",
    [
        ("check", ["--id", "1"], "options"),
        ("apply", ["--id", "1", "--action", "add"], "feed"),
        ("restore", ["--id", "1", "--file", "/nonexistent/backup.json"], "feed"),
    ],
)
def test_failures_without_a_gateway_name_their_step(rule_tool, sim, subcommand, args, step):
    json_failure(rule_tool(subcommand, *args, "--json", input=b"not an address\n"), step)
    assert sim.requests == []


def test_a_configuration_failure_names_its_step(rule_tool, tmp_path):
    json_failure(rule_tool("show", "--id", "1", "--json", config=tmp_path / "absent.ini"), "config")


@pytest.mark.parametrize(
    "path,status,step",
    [("/web/api/user-login", 401, "login"), ("/web/api/get-rule", 404, "get-rule"),
     ("/web/api/edit-rule", 500, "edit-rule")],
)
def test_failures_at_the_gateway_name_their_step(rule_tool, sim, path, status, step):
    sim.script(path, status=status, body=b"no")
    json_failure(rule_tool("apply", "--id", "1", "--action", "add", "--json", input=b"new@x.example\n"), step)
