# SPDX-License-Identifier: Apache-2.0
"""tarn-rule sync and the scoped delete against the simulator: the groups that a description
manages follow the feed, and nothing outside them changes."""

import copy
import json

import pytest


EDIT_RULE = "/web/api/edit-rule"

RULE = {
    "id": 1,
    "name": "Правило",
    "belongingCriteria": {
        "sender": [
            {"d": "Ручной", "m": ["hand@x.example", "both@x.example"], "x": [1.5, None]},
            {"d": "Фид", "m": ["old@x.example", "both@x.example", 7], "i": ["192.0.2.0/24"]},
            "прочее",
            {"d": "Фид", "i": ["198.51.100.1"]},
            {"d": "Сети", "i": ["203.0.113.0/24"]},
            {"d": "Фид", "m": []},
        ],
        "recipient": [],
    },
}
LEGACY = {"id": 2, "belongingCriteria": {"sender": [{"type": "EMailMask", "value": "a@x.example"}],
                                         "recipient": [{"type": "EMailMask", "value": "*@corp.example"}]}}


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(RULE)
    sim.rules[2] = copy.deepcopy(LEGACY)


def senders(sim, rule_id=1):
    return sim.rules[rule_id]["belongingCriteria"]["sender"]


def unmanaged(elements, desc="Фид"):
    """The elements that the description does not manage, as written, in their order."""
    return [json.dumps(e, sort_keys=True) for e in elements if not (isinstance(e, dict) and e.get("d") == desc)]


def saves(sim):
    return len(sim.requests_to(EDIT_RULE))


FEED = b"new@x.example\nboth@x.example\nhand@x.example\n192.0.2.0/24\n2001:db8::1\n"


def test_sync_adds_keeps_and_removes_inside_the_managed_groups_alone(rule_tool, sim):
    before = unmanaged(senders(sim))
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--json", input=FEED)
    assert result.returncode == 0, result
    report = json.loads(result.stdout)
    assert report["added"] == ["new@x.example", "2001:db8::1"]
    # Listed anywhere counts as kept: hand@x.example stays in the hand-made group only.
    assert report["kept"] == ["both@x.example", "hand@x.example", "192.0.2.0/24"]
    assert report["removed"] == ["old@x.example", "198.51.100.1"]
    # The group it emptied goes; the one that was empty before stays.
    assert report["groups_removed"] == [{"desc": "Фид", "position": 4}]
    assert (report["saved"], report["attempts"], report["layout"], report["desc"]) == (True, 1, "v3", "Фид")
    assert unmanaged(senders(sim)) == before
    assert senders(sim) == [
        {"d": "Ручной", "m": ["hand@x.example", "both@x.example"], "x": [1.5, None]},
        {"d": "Фид", "m": ["both@x.example", 7, "new@x.example"], "i": ["192.0.2.0/24", "2001:db8::1"]},
        "прочее",
        {"d": "Сети", "i": ["203.0.113.0/24"]},
        {"d": "Фид", "m": []},
    ]
    # The same feed again is a fixed point: nothing to save.
    again = rule_tool("sync", "--id", "1", "--desc", "Фид", "--json", input=FEED)
    assert json.loads(again.stdout)["saved"] is False
    assert saves(sim) == 1


def test_sync_report_for_a_person(rule_tool, sim):
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--dry-run", input=FEED)
    assert result == (
        0,
        "будет добавлен  new@x.example\n"
        "будет добавлен  2001:db8::1\n"
        "будет удалён    old@x.example\n"
        "будет удалён    198.51.100.1\n"
        "будет удалена группа 4: Фид\n"
        "итого: будет добавлено 2, будет удалено 2, оставлено 3; пробный запуск, правило не сохранено\n".encode(),
        b"",
    )
    assert saves(sim) == 0
    assert sim.rules[1] == RULE


def test_sync_of_a_new_description_appends_its_group(rule_tool, sim):
    result = rule_tool("sync", "--id", "1", "--desc", "Новый", "--json", input=b"z@x.example\n10.9.9.9\n")
    assert result.returncode == 0, result
    assert senders(sim)[len(RULE["belongingCriteria"]["sender"]):] == [
        {"d": "Новый", "m": ["z@x.example"]}, {"d": "Новый", "i": ["10.9.9.9"]}]


@pytest.mark.parametrize("limit,status", [("1", 1), ("2", 0), ("0", 1)])
def test_sync_refuses_to_remove_more_than_the_limit(rule_tool, sim, limit, status):
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--max-delete", limit, input=FEED)
    assert result.returncode == status, result
    if status == 1:
        assert result.stderr == ("sync удалил бы адресов: 2, больше --max-delete %s; правило не сохранено\n"
                                 % limit).encode()
        assert saves(sim) == 0


def test_an_empty_feed_empties_the_groups_only_when_allowed(rule_tool, sim):
    refused = rule_tool("sync", "--id", "1", "--desc", "Фид", input=b"# nothing today\n")
    assert refused == (1, b"", 'в списке нет ни одного адреса: sync убрал бы все адреса групп "Фид"; '
                               'если так и нужно, добавьте --allow-empty\n'.encode())
    assert sim.requests == []
    allowed = rule_tool("sync", "--id", "1", "--desc", "Фид", "--allow-empty", "--json", input=b"")
    assert json.loads(allowed.stdout)["removed"] == ["old@x.example", "both@x.example", "192.0.2.0/24",
                                                     "198.51.100.1"]
    # The managed group keeps what is no address.
    assert senders(sim) == [RULE["belongingCriteria"]["sender"][0], {"d": "Фид", "m": [7], "i": []}, "прочее",
                            RULE["belongingCriteria"]["sender"][4], {"d": "Фид", "m": []}]


def test_sync_refuses_a_legacy_rule_and_a_missing_description(rule_tool, sim):
    legacy = rule_tool("sync", "--id", "2", "--desc", "Фид", input=b"a@x.example\n")
    assert legacy == (1, b"", "в правиле старого формата нет групп, которыми владел бы список: sync к нему "
                              "не применить, добавляйте и удаляйте адреса через apply\n".encode())
    assert saves(sim) == 0
    missing = rule_tool("sync", "--id", "1", input=b"a@x.example\n")
    assert missing == (1, b"", "--desc обязателен\n".encode())


def test_the_managed_groups_feed_synced_back_changes_nothing(rule_tool, sim):
    feed = rule_tool("show", "--id", "1", "--feed", "--desc", "Фид").stdout
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--json", input=feed)
    report = json.loads(result.stdout)
    assert (report["saved"], report["added"], report["removed"], report["groups_removed"]) == (False, [], [], [])
    assert saves(sim) == 0


def test_a_scoped_delete_leaves_the_hand_listed_copy(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "delete", "--desc", "Фид", "--json",
                       input=b"both@x.example\n198.51.100.1\nhand@x.example\n")
    assert result.returncode == 0, result
    report = json.loads(result.stdout)
    assert report["changed"] == ["both@x.example", "198.51.100.1"]
    assert report["unchanged"] == ["hand@x.example"]
    assert report["groups_removed"] == [{"desc": "Фид", "position": 4}]
    assert senders(sim)[0] == RULE["belongingCriteria"]["sender"][0]
    assert senders(sim)[1] == {"d": "Фид", "m": ["old@x.example", 7], "i": ["192.0.2.0/24"]}
    legacy = rule_tool("apply", "--id", "2", "--action", "delete", "--desc", "Фид", input=b"a@x.example\n")
    assert legacy.returncode == 1
    assert saves(sim) == 1
