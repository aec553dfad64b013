# SPDX-License-Identifier: Apache-2.0
"""Feeds from the real world against the simulator: e-mail lines must be mailboxes, --skip-invalid
applies the rest and ends with status 4, and check and the reports name the same address written
in another form, which the edits leave as they are."""

import copy
import json

import pytest


EDIT_RULE = "/web/api/edit-rule"
SKIPPED = 4

RULE = {
    "id": 1,
    "name": "Правило",
    "belongingCriteria": {
        "sender": [
            {"d": "Ручной", "m": ["bad0@phish0.example"], "i": ["2001:db8:abcd:0012:0000:0000:0000:0001/128"]},
            {"d": "Фид", "m": ["feed@x.example"], "i": ["192.0.2.0/24"]},
        ],
        "recipient": [],
    },
}
LEGACY = {"id": 2, "belongingCriteria": {"sender": [{"type": "CIDR", "value": "10.0.0.1/32"}],
                                         "recipient": [{"type": "EMailMask", "value": "*@corp.example"}]}}

# The lines of real feeds that are no mailbox, as the issue found them, with their reasons.
REAL_WORLD = (
    "ok@new.example\n"
    "@\n"
    "a@\n"
    "mailto:a@b.example\n"
    "<x@y.example>\n"
    "x@y.example;\n"
    "203.0.113.5\n"
).encode()
REAL_WORLD_REASONS = (
    "строка 2: нет локальной части: \"@\"\n"
    "строка 3: нет домена: \"a@\"\n"
    "строка 4: схема mailto: перед адресом: \"mailto:a@b.example\"\n"
    "строка 5: угловые скобки в адресе: \"<x@y.example>\"\n"
    "строка 6: недопустимый символ ';' в домене: \"x@y.example;\"\n"
)
REAL_WORLD_INVALID = [
    {"line": 2, "reason": "нет локальной части", "text": "@"},
    {"line": 3, "reason": "нет домена", "text": "a@"},
    {"line": 4, "reason": "схема mailto: перед адресом", "text": "mailto:a@b.example"},
    {"line": 5, "reason": "угловые скобки в адресе", "text": "<x@y.example>"},
    {"line": 6, "reason": "недопустимый символ ';' в домене", "text": "x@y.example;"},
]


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = copy.deepcopy(RULE)
    sim.rules[2] = copy.deepcopy(LEGACY)


def senders(sim, rule_id=1):
    return sim.rules[rule_id]["belongingCriteria"]["sender"]


def saves(sim):
    return len(sim.requests_to(EDIT_RULE))


def one_json_line(output):
    assert output.endswith(b"\n") and output.count(b"\n") == 1, output
    return json.loads(output)


def test_without_skipping_the_real_world_feed_is_refused_whole(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", input=REAL_WORLD)
    assert result == (1, b"", ("в списке адресов неверные строки (5):\n" + REAL_WORLD_REASONS).encode())
    assert sim.requests == []


def test_apply_skipping_invalid_lines_adds_the_rest_and_ends_with_status_4(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--skip-invalid", input=REAL_WORLD)
    assert result == (
        SKIPPED,
        "добавлен  ok@new.example\n"
        "добавлен  203.0.113.5\n"
        "итого: добавлено 2, уже были 0; правило сохранено\n"
        "пропущено неверных строк списка: 5\n".encode(),
        ("пропущены неверные строки списка (5):\n" + REAL_WORLD_REASONS).encode(),
    )
    assert senders(sim)[0]["m"] == ["bad0@phish0.example", "ok@new.example"]
    assert senders(sim)[0]["i"][-1] == "203.0.113.5"
    assert saves(sim) == 1


@pytest.mark.parametrize("dry_run", [False, True])
def test_apply_skipping_in_json_lists_the_invalid_lines(rule_tool, sim, dry_run):
    args = ["--dry-run"] if dry_run else []
    result = rule_tool("apply", "--id", "1", "--action", "add", "--skip-invalid", "--json", *args,
                       input=REAL_WORLD)
    assert result.returncode == SKIPPED, result
    report = one_json_line(result.stdout)
    assert (report["invalid"], report["invalid_count"]) == (REAL_WORLD_INVALID, 5)
    assert (report["changed"], report["saved"]) == (["ok@new.example", "203.0.113.5"], not dry_run)
    assert "equivalent" not in report
    assert saves(sim) == (0 if dry_run else 1)


def test_skipping_with_nothing_to_skip_ends_with_status_0(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--skip-invalid", "--json", input=b"ok@new.example\n")
    assert (result.returncode, result.stderr) == (0, b"")
    report = one_json_line(result.stdout)
    assert (report["invalid"], report["invalid_count"], report["saved"]) == ([], 0, True)
    # Without the option, the report has no such members.
    again = rule_tool("apply", "--id", "1", "--action", "add", "--json", input=b"ok@new.example\n")
    assert "invalid" not in one_json_line(again.stdout)


def test_apply_skipping_every_line_connects_nowhere_and_still_says_so(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--skip-invalid", "--json", input=b"@\n")
    assert result.returncode == SKIPPED, result
    assert result.stderr == ("пропущены неверные строки списка (1):\nстрока 1: нет локальной части: \"@\"\n"
                             "в списке нет ни одного адреса, правило не менялось\n").encode()
    report = one_json_line(result.stdout)
    assert (report["invalid_count"], report["changed"], report["layout"]) == (1, [], None)
    assert sim.connections == 0


def test_the_skipped_lines_are_shown_inert(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--skip-invalid", "--dry-run",
                       input="ok@new.example\nbad\x1b[31m@x\n\u202eevil@x\n".encode())
    assert result.returncode == SKIPPED
    assert result.stderr.decode() == (
        "пропущены неверные строки списка (2):\n"
        "строка 2: управляющий символ внутри адреса: \"bad\\x1b[31m@x\"\n"
        "строка 3: символ смены направления текста внутри адреса: \"\\u202eevil@x\"\n")


SYNC_FEED = b"feed@x.example\nfe;ed@x.example\n198.51.100.0/24\n"


def test_sync_skipping_invalid_lines(rule_tool, sim):
    text = rule_tool("sync", "--id", "1", "--desc", "Фид", "--skip-invalid", "--dry-run", input=SYNC_FEED)
    assert text == (
        SKIPPED,
        "будет добавлен  198.51.100.0/24\n"
        "будет удалён    192.0.2.0/24\n"
        "итого: будет добавлено 1, будет удалено 1, оставлено 1; пробный запуск, правило не сохранено\n"
        "пропущено неверных строк списка: 1\n".encode(),
        "пропущены неверные строки списка (1):\n"
        "строка 2: недопустимый символ ';' в локальной части: \"fe;ed@x.example\"\n".encode(),
    )
    assert saves(sim) == 0
    saved = rule_tool("sync", "--id", "1", "--desc", "Фид", "--skip-invalid", "--json", input=SYNC_FEED)
    assert saved.returncode == SKIPPED
    report = one_json_line(saved.stdout)
    assert (report["added"], report["removed"], report["saved"]) == (["198.51.100.0/24"], ["192.0.2.0/24"], True)
    assert (report["invalid"], report["invalid_count"]) == (
        [{"line": 2, "reason": "недопустимый символ ';' в локальной части", "text": "fe;ed@x.example"}], 1)
    # --max-delete counts as ever: the skipped line is not in the feed.
    limited = rule_tool("sync", "--id", "1", "--desc", "Фид", "--skip-invalid", "--max-delete", "0",
                        input=b"198.51.100.0/24\nx@\n")
    assert limited.returncode == 1
    assert limited.stderr.endswith("sync удалил бы адресов: 1, больше --max-delete 0; правило не сохранено\n".encode())


def test_a_sync_feed_of_invalid_lines_alone_is_empty(rule_tool, sim):
    refused = rule_tool("sync", "--id", "1", "--desc", "Фид", "--skip-invalid", input=b"@\nmailto:a@b.example\n")
    assert refused == (
        1, b"",
        "пропущены неверные строки списка (2):\n"
        "строка 1: нет локальной части: \"@\"\n"
        "строка 2: схема mailto: перед адресом: \"mailto:a@b.example\"\n"
        "в списке нет ни одного верного адреса (неверных строк: 2): sync убрал бы все адреса групп \"Фид\"; "
        "если так и нужно, добавьте --allow-empty\n".encode())
    assert sim.requests == []
    allowed = rule_tool("sync", "--id", "1", "--desc", "Фид", "--skip-invalid", "--allow-empty", "--json",
                        input=b"@\n")
    assert allowed.returncode == SKIPPED
    assert one_json_line(allowed.stdout)["removed"] == ["feed@x.example", "192.0.2.0/24"]


@pytest.mark.parametrize(
    "args, status, stdout",
    [
        (["--ip", "2001:db8:abcd:12::1"], 3,
         "нет в правиле\n"
         "входит в сеть 2001:db8:abcd:0012:0000:0000:0000:0001/128: группа 1, описание Ручной\n"
         "тот же адрес в другой записи 2001:db8:abcd:0012:0000:0000:0000:0001/128: группа 1, описание Ручной\n"),
        (["--email", "bad0@PHISH0.EXAMPLE"], 3,
         "нет в правиле\nтот же адрес в другой записи bad0@phish0.example: группа 1, описание Ручной\n"),
        (["--email", "BAD0@phish0.example"], 3, "нет в правиле\n"),
        (["--email", "bad0@phish0.example"], 0, "есть в правиле: группа 1, описание Ручной\n"),
        (["--ip", "192.0.2.0/24"], 0, "есть в правиле: группа 2, описание Фид\n"),
    ],
)
def test_check_names_the_address_in_another_form_and_keeps_its_status(rule_tool, sim, args, status, stdout):
    assert rule_tool("check", "--id", "1", *args) == (status, stdout.encode(), b"")


def test_check_json_lists_the_other_forms(rule_tool):
    v3 = rule_tool("check", "--id", "1", "--json", "--ip", "2001:DB8:ABCD:12::1/128")
    assert v3.returncode == 3
    report = one_json_line(v3.stdout)
    assert (report["listed"], report["places"]) == (False, [])
    assert report["equivalent"] == [
        {"desc": "Ручной", "position": 1, "value": "2001:db8:abcd:0012:0000:0000:0000:0001/128"}]
    legacy = rule_tool("check", "--id", "2", "--json", "--ip", "10.0.0.1")
    assert legacy.returncode == 3
    assert one_json_line(legacy.stdout)["equivalent"] == [{"position": 1, "type": "CIDR", "value": "10.0.0.1/32"}]


TWIN_FEED = b"bad0@PHISH0.EXAMPLE\n2001:db8:abcd:12::1\nnew@x.example\n"


def test_apply_marks_added_addresses_listed_in_another_form(rule_tool, sim):
    result = rule_tool("apply", "--id", "1", "--action", "add", "--desc", "Фид", input=TWIN_FEED)
    assert result == (
        0,
        "добавлен  bad0@PHISH0.EXAMPLE\n"
        "добавлен  2001:db8:abcd:12::1\n"
        "добавлен  new@x.example\n"
        "тот же адрес в другой записи: bad0@PHISH0.EXAMPLE = bad0@phish0.example, группа 1, описание Ручной\n"
        "тот же адрес в другой записи: 2001:db8:abcd:12::1 = 2001:db8:abcd:0012:0000:0000:0000:0001/128, "
        "группа 1, описание Ручной\n"
        "итого: добавлено 3, уже были 0; правило сохранено\n".encode(),
        b"",
    )
    # The edit is byte for byte: both forms are listed now.
    assert senders(sim)[1] == {"d": "Фид", "m": ["feed@x.example", "bad0@PHISH0.EXAMPLE", "new@x.example"],
                               "i": ["192.0.2.0/24", "2001:db8:abcd:12::1"]}
    assert senders(sim)[0] == RULE["belongingCriteria"]["sender"][0]


def test_apply_and_sync_json_name_the_twins(rule_tool, sim):
    applied = rule_tool("apply", "--id", "1", "--action", "add", "--dry-run", "--json", input=TWIN_FEED)
    assert applied.returncode == 0
    report = one_json_line(applied.stdout)
    assert report["equivalent"] == [
        {"address": "bad0@PHISH0.EXAMPLE", "desc": "Ручной", "listed": "bad0@phish0.example", "position": 1},
        {"address": "2001:db8:abcd:12::1", "desc": "Ручной",
         "listed": "2001:db8:abcd:0012:0000:0000:0000:0001/128", "position": 1},
    ]
    assert report["equivalent_count"] == 2
    synced = rule_tool("sync", "--id", "1", "--desc", "Фид", "--json", input=b"feed@x.example\nfeed@X.EXAMPLE\n")
    assert synced.returncode == 0
    report = one_json_line(synced.stdout)
    assert report["added"] == ["feed@X.EXAMPLE"]
    assert report["equivalent"] == [
        {"address": "feed@X.EXAMPLE", "desc": "Фид", "listed": "feed@x.example", "position": 2}]
    text = rule_tool("sync", "--id", "1", "--desc", "Фид", "--dry-run", input=b"feed@x.example\nfeed@X.Example\n")
    assert ("тот же адрес в другой записи: feed@X.Example = feed@x.example, группа 2, описание Фид\n"
            in text.stdout.decode())
    # Kept addresses and deletes are not marked.
    deleted = rule_tool("apply", "--id", "1", "--action", "delete", "--json", input=b"feed@x.example\n")
    assert "equivalent" not in one_json_line(deleted.stdout)


def test_tarn_block_takes_the_address_as_given(tarn, sim):
    result = tarn("--id", "1", "--action", "add", "--email", "a@")
    assert result.returncode == 0, result
    assert "a@" in [address for group in senders(sim) for address in group.get("m", [])]
