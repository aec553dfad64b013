# SPDX-License-Identifier: Apache-2.0
"""The exact bytes that leave the tool: the saved rule and the printed answer are the gateway's
JSON written again compactly, with members sorted, numbers in shortest form and the writer's
escapes. A legacy rule gets typed entries and, with --desc, a warning line."""

import pytest

ADD = ("--id", "1", "--action", "add", "--email", "new@x.example")

# "bad" holds the byte 0xFF, which is no UTF-8: it is read as U+FFFD.
FETCHED = (
    '{"data": {"rule": {\n'
    '  "zeta": 5.0, "alpha": 1e2, "tiny": 0.0000001, "small": 0.000001, "huge": 1e21,\n'
    '  "wide": 123456789012345678901, "big": 9007199254740993, "neg": -0.5, "frac": 1.25,\n'
    '  "name": "<b>&amp;\\u2028\\u2029\\u0001\\u001f\\b\\f\\n\\r\\t\\"\\\\/\\u00e9\\ud83d\\ude00",\n'
    '  "bad": "x\\xffy", "Имя": "Правило",\n'
    '  "dup": 1, "dup": 2, "empty": [], "obj": {}, "nothing": null,\n'
    '  "belongingCriteria": {"sender": [{"m": ["a@x.example"], "d": "Группа", "z": 0}]}\n'
    '}}, "success": true}'
).encode().replace(b"\\xff", b"\xff")

# Integers that fit 64 bits come back exact ("big" is 2^53 + 1); other numbers are doubles.
SAVED = (
    '{"id":1,"rule":{"alpha":100,"bad":"x\ufffdy",'
    '"belongingCriteria":{"sender":[{"d":"Группа","m":["a@x.example","new@x.example"],"z":0}]},'
    '"big":9007199254740993,"dup":2,"empty":[],"frac":1.25,"huge":1e+21,'
    '"name":"\\u003cb\\u003e\\u0026amp;\\u2028\\u2029\\u0001\\u001f\\b\\f\\n\\r\\t\\"\\\\/é😀",'
    '"neg":-0.5,"nothing":null,"obj":{},"small":0.000001,"tiny":1e-7,'
    '"wide":123456789012345680000,"zeta":5,"Имя":"Правило"}}'
).encode()


def test_saved_rule_is_written_in_canonical_form(sim, tarn):
    sim.rules[1] = FETCHED
    assert tarn(*ADD).returncode == 0
    assert sim.saved == [SAVED]


@pytest.mark.parametrize(
    "answer, printed",
    [
        (b"null", b"null"),
        (b"null trailing", b"null"),
        (
            b'{"z": 1.0, "a": 1e3, "m": {"y": [], "x": null}, "s": "<&>\\u00e9\xd1\x8f", "t": true,\n "f": false, "n": -1.5e-7}',
            '{"a":1000,"f":false,"m":{"x":null,"y":[]},"n":-1.5e-7,"s":"\\u003c\\u0026\\u003eéя","t":true,"z":1}'.encode(),
        ),
        (b'{"line":"a\\nb","list":[1.50,2e0,0.0]}', b'{"line":"a\\nb","list":[1.5,2,0]}'),
    ],
)
@pytest.mark.parametrize("packed", [False, True])
def test_printed_answer_is_one_canonical_line(sim, tarn, answer, printed, packed):
    sim.script("/web/api/edit-rule", status=200, body=answer, gzip=packed)
    assert tarn(*ADD) == (0, printed + b"\n", b"")


LEGACY_RULE = {
    "id": 2,
    "belongingCriteria": {
        "sender": [{"type": "EMailMask", "value": "spam@bad.example"}, "plain text entry"],
        "recipient": [{"type": "EMailMask", "value": "*@corp.example"}],
    },
}

WARNING = "Внимание: эта версия TARN не поддерживает группировку по описанию, --desc игнорируется\n".encode()


def test_legacy_rule_with_description_warns_and_appends_entry(sim, tarn):
    sim.rules[2] = LEGACY_RULE
    run = tarn("--id", "2", "--action", "add", "--ip", "203.0.113.7", "--desc", "Сканеры")
    assert run == (0, WARNING + '{"data":{"id":2},"message":"Правило сохранено","success":true}\n'.encode(), b"")
    assert sim.saved == [
        b'{"id":2,"rule":{"belongingCriteria":{"recipient":[{"type":"EMailMask","value":"*@corp.example"}],'
        b'"sender":[{"type":"EMailMask","value":"spam@bad.example"},"plain text entry",'
        b'{"type":"CIDR","value":"203.0.113.7"}]},"id":2}}'
    ]


def test_legacy_warning_stays_when_save_fails(sim, tarn):
    sim.rules[2] = LEGACY_RULE
    sim.script("/web/api/edit-rule", status=500, body=b"down")
    run = tarn("--id", "2", "--action", "delete", "--email", "spam@bad.example", "--desc", "x")
    assert run == (1, WARNING, "edit-rule: edit-rule: неожиданный статус 500: down\n".encode())
    assert sim.requests_to("/web/api/edit-rule")[0]["body"] == (
        b'{"id":2,"rule":{"belongingCriteria":{"recipient":[{"type":"EMailMask","value":"*@corp.example"}],'
        b'"sender":["plain text entry"]},"id":2}}'
    )
