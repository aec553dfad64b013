# SPDX-License-Identifier: Apache-2.0
"""Blocks with an end against the simulator: apply and sync with --until file the addresses under
"DESC [до YYYY-MM-DD]", a re-add extends and never shortens, and expire takes out the groups whose
last day has passed, on the clock that --now sets, and nothing else."""

import copy
import datetime
import json

import pytest


EDIT_RULE = "/web/api/edit-rule"


def day(offset):
    return (datetime.date.today() + datetime.timedelta(days=offset)).isoformat()


def senders(sim, rule_id=1):
    return sim.rules[rule_id]["belongingCriteria"]["sender"]


def saves(sim):
    return len(sim.requests_to(EDIT_RULE))


def one_json_line(stdout):
    assert stdout.count(b"\n") == 1, stdout
    return json.loads(stdout)


LEGACY = {"id": 2, "belongingCriteria": {"sender": [{"type": "EMailMask", "value": "a@x.example"}],
                                         "recipient": [{"type": "EMailMask", "value": "*@corp.example"}]}}


@pytest.fixture(autouse=True)
def rules(sim):
    sim.rules[1] = {"id": 1, "name": "Правило", "belongingCriteria": {
        "sender": [{"d": "Ручной", "m": ["hand@x.example"]}], "recipient": []}}
    sim.rules[2] = copy.deepcopy(LEGACY)


def test_a_block_until_a_day_lasts_through_that_day_and_expires_after_it(rule_tool, sim):
    added = rule_tool("apply", "--id", "1", "--action", "add", "--desc", "Инцидент 123", "--until", "+7d",
                      "--json", input=b"bad@phish.example\n192.0.2.7\n")
    assert added.returncode == 0, added
    end = day(7)
    report = one_json_line(added.stdout)
    assert (report["until"], report["desc"], report["changed"], report["extended"]) == (
        end, "Инцидент 123", ["bad@phish.example", "192.0.2.7"], [])
    group = "Инцидент 123 [до %s]" % end
    assert senders(sim) == [{"d": "Ручной", "m": ["hand@x.example"]},
                            {"d": group, "m": ["bad@phish.example"]}, {"d": group, "i": ["192.0.2.7"]}]
    before = copy.deepcopy(sim.rules[1])

    # In force through its last day, whatever the hour.
    for now in (day(0), end, end + "T23:59"):
        kept = rule_tool("expire", "--id", "1", "--now", now, "--json")
        assert kept.returncode == 0, kept
        assert one_json_line(kept.stdout)["expired"] == []
    assert saves(sim) == 1 and sim.rules[1] == before

    after = (datetime.date.fromisoformat(end) + datetime.timedelta(days=1)).isoformat()
    expired = rule_tool("expire", "--id", "1", "--now", after + "T00:00", "--json")
    assert expired.returncode == 0, expired
    assert one_json_line(expired.stdout) | {"answer": None, "settle_ms": 0} == {
        "action": "expire", "answer": None, "attempts": 1, "dry_run": False,
        "expired": [{"addresses": 1, "desc": group, "position": 2, "until": end},
                    {"addresses": 1, "desc": group, "position": 3, "until": end}],
        "id": 1, "layout": "v3", "removed": 2, "saved": True, "settle_ms": 0, "today": after, "unparsed": []}
    assert senders(sim) == [{"d": "Ручной", "m": ["hand@x.example"]}]
    assert saves(sim) == 2


MIXED = [
    {"d": "Ручной", "m": ["hand@x.example"], "x": [1.5, None]},
    {"d": "Старый [до 2020-01-09]", "m": ["old@x.example", 7], "i": ["192.0.2.0/24"], "note": "s"},
    {"d": "Фид [до 2020-02-30]", "m": ["leap@x.example"]},
    {"d": "Фид [до завтра]", "i": ["198.51.100.1"]},
    "прочее",
    {"d": "Фид [до 2020-01-09] повтор", "m": ["tail@x.example"]},
    {"d": 20200109, "m": ["number@x.example"]},
    {"d": "Долгий [до 2099-12-31]", "m": ["long@x.example"]},
    {"d": "Пустой [до 2020-01-01]"},
    {"d": "Високосный [до 2024-02-29]", "i": ["203.0.113.9"]},
]
EXPIRED_POSITIONS = (2, 9, 10)


@pytest.fixture
def mixed(sim):
    sim.rules[1]["belongingCriteria"]["sender"] = copy.deepcopy(MIXED)


def test_expire_takes_only_the_groups_whose_end_passed_and_names_the_unreadable(rule_tool, sim, mixed):
    result = rule_tool("expire", "--id", "1", "--now", "2027-01-02", "--json")
    assert result.returncode == 0, result
    report = one_json_line(result.stdout)
    assert report["expired"] == [
        {"addresses": 2, "desc": "Старый [до 2020-01-09]", "position": 2, "until": "2020-01-09"},
        {"addresses": 0, "desc": "Пустой [до 2020-01-01]", "position": 9, "until": "2020-01-01"},
        {"addresses": 1, "desc": "Високосный [до 2024-02-29]", "position": 10, "until": "2024-02-29"},
    ]
    assert report["unparsed"] == [{"desc": "Фид [до 2020-02-30]", "position": 3},
                                  {"desc": "Фид [до завтра]", "position": 4},
                                  {"desc": "Фид [до 2020-01-09] повтор", "position": 6}]
    assert (report["removed"], report["saved"], report["attempts"], report["today"]) == (3, True, 1, "2027-01-02")
    # Every other element stays, in its place, as it was.
    assert senders(sim) == [e for n, e in enumerate(MIXED, 1) if n not in EXPIRED_POSITIONS]
    assert saves(sim) == 1


def test_expire_dry_run_reports_for_a_person_and_saves_nothing(rule_tool, sim, mixed):
    result = rule_tool("expire", "--id", "1", "--now", "2027-01-02", "--dry-run")
    assert result == (
        0,
        "будет удалена группа 2: Старый [до 2020-01-09] (срок истёк, адресов: 2)\n"
        "будет удалена группа 9: Пустой [до 2020-01-01] (срок истёк, адресов: 0)\n"
        "будет удалена группа 10: Високосный [до 2024-02-29] (срок истёк, адресов: 1)\n"
        "оставлена группа 3: Фид [до 2020-02-30] (срок не разобран)\n"
        "оставлена группа 4: Фид [до завтра] (срок не разобран)\n"
        "оставлена группа 6: Фид [до 2020-01-09] повтор (срок не разобран)\n"
        "итого: будет удалено групп 3, адресов 3; пробный запуск, правило не сохранено\n".encode(),
        b"",
    )
    assert json.loads(rule_tool("expire", "--id", "1", "--dry-run", "--json").stdout)["dry_run"] is True
    assert saves(sim) == 0
    assert senders(sim) == MIXED
    # The day before the leap day's group ends, it and the far one stay.
    early = rule_tool("expire", "--id", "1", "--now", "2024-02-29")
    assert early.stdout.decode().splitlines()[-1] == "итого: удалено групп 2, адресов 2; правило сохранено"
    assert senders(sim)[-1] == MIXED[-1]


def test_expire_with_nothing_expired_saves_nothing(rule_tool, sim):
    result = rule_tool("expire", "--id", "1")
    assert result == (0, "итого: удалено групп 0, адресов 0; правило не менялось и не сохранено\n".encode(), b"")
    assert saves(sim) == 0


# Re-adding a block

def test_a_re_add_extends_a_block_and_never_shortens_one(rule_tool, sim):
    short, middle, late = day(3), day(10), day(30)
    sim.rules[1]["belongingCriteria"]["sender"] = [
        {"d": "Инц [до %s]" % short, "m": ["moved@x.example"], "i": ["192.0.2.1"]},
        {"d": "Инц", "m": ["plain@x.example"]},
        {"d": "Другое [до %s]" % short, "m": ["other@x.example"]},
        {"d": "Инц [до %s]" % late, "m": ["late@x.example"]},
        {"d": "Ручной", "m": ["hand@x.example"]},
    ]
    feed = b"moved@x.example\nplain@x.example\nother@x.example\nlate@x.example\nhand@x.example\nnew@x.example\n"
    args = ("apply", "--id", "1", "--action", "add", "--desc", "Инц")
    dry = rule_tool(*args, "--until", middle, "--dry-run", input=feed)
    assert dry.stdout.decode().splitlines() == [
        "будет продлён   moved@x.example",
        "уже есть        plain@x.example",
        "будет добавлен  other@x.example",
        "уже есть        late@x.example",
        "уже есть        hand@x.example",
        "будет добавлен  new@x.example",
        "группа: Инц [до %s]" % middle,
        "итого: будет добавлено 3 (продлено 1), уже есть 3; пробный запуск, правило не сохранено",
    ]
    result = rule_tool(*args, "--until", middle, "--json", input=feed)
    report = one_json_line(result.stdout)
    assert (report["changed"], report["extended"], report["groups_removed"]) == (
        ["moved@x.example", "other@x.example", "new@x.example"], ["moved@x.example"], [])
    assert senders(sim) == [
        {"d": "Инц [до %s]" % short, "m": [], "i": ["192.0.2.1"]},
        {"d": "Инц", "m": ["plain@x.example"]},
        {"d": "Другое [до %s]" % short, "m": ["other@x.example"]},
        {"d": "Инц [до %s]" % late, "m": ["late@x.example"]},
        {"d": "Ручной", "m": ["hand@x.example"]},
        {"d": "Инц [до %s]" % middle, "m": ["moved@x.example", "other@x.example", "new@x.example"]},
    ]
    # A shorter end again changes nothing: every address is listed as long or longer.
    shorter = rule_tool(*args, "--until", short, "--json", input=feed)
    assert (one_json_line(shorter.stdout)["saved"], one_json_line(shorter.stdout)["changed"]) == (False, [])
    # A longer one moves the addresses on, and the group it empties goes.
    longer = rule_tool(*args, "--until", late, "--json", input=b"new@x.example\n192.0.2.1\n")
    report = one_json_line(longer.stdout)
    assert report["extended"] == ["new@x.example", "192.0.2.1"]
    assert report["groups_removed"] == [{"desc": "Инц [до %s]" % short, "position": 1}]
    assert senders(sim) == [
        {"d": "Инц", "m": ["plain@x.example"]},
        {"d": "Другое [до %s]" % short, "m": ["other@x.example"]},
        {"d": "Инц [до %s]" % late, "m": ["late@x.example", "new@x.example"]},
        {"d": "Ручной", "m": ["hand@x.example"]},
        {"d": "Инц [до %s]" % middle, "m": ["moved@x.example", "other@x.example"]},
        {"d": "Инц [до %s]" % late, "i": ["192.0.2.1"]},
    ]
    assert saves(sim) == 2


# sync with an end

def test_sync_until_puts_the_whole_list_in_the_group_of_that_end(rule_tool, sim):
    first, second = day(5), day(2)
    sim.rules[1]["belongingCriteria"]["sender"] = [
        {"d": "Фид", "m": ["old@x.example", "both@x.example"]},
        {"d": "Ручной", "m": ["hand@x.example"]},
        {"d": "Фид [до %s]" % day(1), "m": ["dated@x.example"], "i": ["192.0.2.0/24"]},
        {"d": "Фид-2", "m": ["near@x.example"]},
        {"d": "Фид [до завтра]", "m": ["odd@x.example"]},
    ]
    feed = b"both@x.example\ndated@x.example\nhand@x.example\nnew@x.example\n"
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--until", first, "--json", input=feed)
    assert result.returncode == 0, result
    report = one_json_line(result.stdout)
    assert (report["added"], report["moved"], report["kept"], report["removed"], report["until"]) == (
        ["new@x.example"], ["both@x.example", "dated@x.example"], ["hand@x.example"],
        ["old@x.example", "192.0.2.0/24"], first)
    assert [g["position"] for g in report["groups_removed"]] == [1, 3]
    target = "Фид [до %s]" % first
    assert senders(sim) == [
        {"d": "Ручной", "m": ["hand@x.example"]},
        {"d": "Фид-2", "m": ["near@x.example"]},
        {"d": "Фид [до завтра]", "m": ["odd@x.example"]},
        {"d": target, "m": ["both@x.example", "dated@x.example", "new@x.example"]},
    ]
    again = rule_tool("sync", "--id", "1", "--desc", "Фид", "--until", first, "--json", input=feed)
    assert one_json_line(again.stdout)["saved"] is False
    # The list of a later run lasts until that run's end, sooner or later.
    text = rule_tool("sync", "--id", "1", "--desc", "Фид", "--until", second, input=b"new@x.example\n")
    assert text.stdout.decode().splitlines() == [
        "перенесён  new@x.example",
        "удалён     both@x.example",
        "удалён     dated@x.example",
        "удалена группа 4: Фид [до %s]" % first,
        "группа: Фид [до %s]" % second,
        "итого: добавлено 0, перенесено 1, удалено 2, оставлено 0; правило сохранено",
    ]
    assert senders(sim)[-1] == {"d": "Фид [до %s]" % second, "m": ["new@x.example"]}
    assert saves(sim) == 2


def test_sync_without_an_end_leaves_the_dated_groups_alone(rule_tool, sim):
    dated = {"d": "Фид [до %s]" % day(4), "m": ["dated@x.example"]}
    sim.rules[1]["belongingCriteria"]["sender"].append(copy.deepcopy(dated))
    result = rule_tool("sync", "--id", "1", "--desc", "Фид", "--json", input=b"dated@x.example\nnew@x.example\n")
    report = one_json_line(result.stdout)
    assert "until" not in report and "moved" not in report
    assert (report["added"], report["kept"], report["removed"]) == (["new@x.example"], ["dated@x.example"], [])
    assert senders(sim)[1:] == [dated, {"d": "Фид", "m": ["new@x.example"]}]


# Refusals

def test_legacy_rules_have_no_group_to_hold_an_end(rule_tool, sim):
    apply = rule_tool("apply", "--id", "2", "--action", "add", "--desc", "Инц", "--until", "+1d", input=b"b@x.example\n")
    assert apply == (1, b"", "в правиле старого формата нет групп: срок --until записать некуда, ничего не "
                             "сохранено\n".encode())
    sync = rule_tool("sync", "--id", "2", "--desc", "Инц", "--until", "+1d", input=b"b@x.example\n")
    assert sync.returncode == 1
    expire = rule_tool("expire", "--id", "2", "--json")
    assert expire.returncode == 0, expire
    assert expire.stderr == "в правиле старого формата нет групп: истекать нечему, правило не менялось\n".encode()
    assert one_json_line(expire.stdout)["layout"] == "legacy"
    assert saves(sim) == 0
    assert sim.rules[2] == LEGACY


@pytest.mark.parametrize("value", ["2027-02-30", "2027-1-9", "+0d", "+3651d", "+87601h", "+1w", "7d", "завтра",
                                   "+1000000d", "2027-01-09 "])
@pytest.mark.parametrize("subcommand", ["apply", "sync"])
def test_an_end_of_no_known_form_is_a_refused_command_line(rule_tool, sim, subcommand, value):
    words = ["--action", "add"] if subcommand == "apply" else []
    result = rule_tool(subcommand, "--id", "1", *words, "--desc", "Инц", "--until", value, input=b"a@x.example\n")
    assert result.returncode == 2, result
    assert result.stderr.decode().startswith(
        "неверный срок --until \"%s\": нужна дата ГГГГ-ММ-ДД, +Nd (дней, от 1 до 3650) или +Nh (часов, от 1 до "
        "87600)\nИспользование: tarn-rule %s " % (value, subcommand))
    assert sim.requests == []


@pytest.mark.parametrize("value", ["2027-01-02T24:00", "2027-01-02 10:00", "2027-01-02T10", "02.01.2027", "+1d"])
def test_a_clock_of_no_known_form_is_a_refused_command_line(rule_tool, sim, value):
    result = rule_tool("expire", "--id", "1", "--now", value)
    assert result.returncode == 2, result
    assert result.stderr.decode().startswith(
        "неверное время --now \"%s\": нужна дата ГГГГ-ММ-ДД или дата и время ГГГГ-ММ-ДДTЧЧ:ММ\n" % value)
    assert sim.requests == []


@pytest.mark.parametrize(
    "args,message",
    [
        (("--action", "delete", "--desc", "Инц", "--until", "+1d"),
         "--until только при --action add: удаление снимает адреса сразу"),
        (("--action", "add", "--until", "+1d"), "--until только вместе с --desc: срок пишется в описание группы"),
        (("--action", "add", "--desc", "Инц [до 2027-05-01]", "--until", "+1d"),
         "в --desc уже есть отметка срока \"[до \": срок задаёт только --until"),
        (("--action", "add", "--desc", "Инц", "--until", day(-1)),
         "срок --until %s уже прошёл: сегодня %s" % (day(-1), day(0))),
        (("--action", "add", "--desc", "Инц", "--until", day(3651)),
         "срок --until %s дальше 3650 дней от сегодня (%s)" % (day(3651), day(0))),
    ],
)
def test_an_end_that_cannot_hold_is_refused_before_connecting(rule_tool, sim, args, message):
    result = rule_tool("apply", "--id", "1", *args, input=b"a@x.example\n")
    assert result == (1, b"", (message + "\n").encode())
    assert sim.requests == []


def test_the_farthest_end_and_the_hours_form_are_taken(rule_tool, sim):
    far = rule_tool("apply", "--id", "1", "--action", "add", "--desc", "Инц", "--until", "+3650d", "--dry-run",
                    "--json", input=b"a@x.example\n")
    assert one_json_line(far.stdout)["until"] == day(3650)
    soon = rule_tool("sync", "--id", "1", "--desc", "Инц", "--until", "+36h", "--dry-run", "--json",
                     input=b"a@x.example\n")
    hours = datetime.datetime.now() + datetime.timedelta(hours=36)
    assert one_json_line(soon.stdout)["until"] in (hours.date().isoformat(),
                                                   (hours - datetime.timedelta(minutes=1)).date().isoformat())
    assert saves(sim) == 0
