# SPDX-License-Identifier: Apache-2.0
"""The gateway says no: every status other than 200 and every malformed get-rule envelope ends
the run with its own line on standard error, and nothing is saved after a failed step."""

import pytest

from e2e_support import one_line

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")


def steps(sim):
    return [r["path"].split("?", 1)[0].rsplit("/", 1)[1] for r in sim.requests]


@pytest.mark.parametrize(
    "path, status, body, gzip, message, reached",
    [
        ("/web/api/get-auth-info", 401, b"", False, "логин: get-auth-info: неожиданный статус 401", 1),
        ("/web/api/get-auth-info", 204, b"", False, "логин: get-auth-info: неожиданный статус 204", 1),
        ("/web/api/get-auth-info", 500, b"hidden", False, "логин: get-auth-info: неожиданный статус 500", 1),
        ("/web/api/user-login", 401, b'{"success":false}', False, "логин: user-login: неожиданный статус 401", 2),
        ("/web/api/user-login", 201, b"", False, "логин: user-login: неожиданный статус 201", 2),
        ("/web/api/get-rule", 404, b"hidden", False, "get-rule: get-rule: неожиданный статус 404", 3),
        ("/web/api/get-rule", 203, b"{}", False, "get-rule: get-rule: неожиданный статус 203", 3),
        ("/web/api/edit-rule", 500, b"boom\nline two", False, "edit-rule: edit-rule: неожиданный статус 500: boom\nline two", 4),
        (
            "/web/api/edit-rule",
            500,
            b"\x1b[2J\x1b[Hfake\rok\x7f\tcell\nline two\x00",
            True,
            "edit-rule: edit-rule: неожиданный статус 500: \\x1b[2J\\x1b[Hfake\\x0dok\\x7f\tcell\nline two\\x00",
            4,
        ),
        ("/web/api/edit-rule", 500, b"", False, "edit-rule: edit-rule: неожиданный статус 500: ", 4),
        ("/web/api/edit-rule", 202, b'{"ok":true}', False, 'edit-rule: edit-rule: неожиданный статус 202: {"ok":true}', 4),
        ("/web/api/edit-rule", 409, b"conflict", True, "edit-rule: edit-rule: неожиданный статус 409: conflict", 4),
    ],
)
def test_status_other_than_200_ends_run(sim, tarn, path, status, body, gzip, message, reached):
    sim.script(path, status=status, body=body, gzip=gzip)
    run = tarn(*ADD)
    assert run == (1, b"", message.encode() + b"\n")
    assert steps(sim) == ["get-auth-info", "user-login", "get-rule", "edit-rule"][:reached]
    assert sim.saved == []


def test_edit_rule_body_is_quoted_up_to_64_kib(sim, tarn):
    # Ten mebibytes packed by gzip into a few kilobytes must not flood the terminal.
    sim.script("/web/api/edit-rule", status=500, body=b"x" * (10 << 20), gzip=True)
    run = tarn(*ADD)
    shown = b"x" * 65536 + "… (не показано байт: {})".format((10 << 20) - 65536).encode()
    assert run == (1, b"", "edit-rule: edit-rule: неожиданный статус 500: ".encode() + shown + b"\n")


def test_wrong_password_is_refused_by_gateway(sim, tarn):
    sim.users["admin"] = "another password"
    assert tarn(*ADD) == (1, b"", "логин: user-login: неожиданный статус 401\n".encode())


@pytest.mark.parametrize(
    "answer, message",
    [
        (b"null", "неожиданный формат ответа get-rule: нет .data"),
        (b"{}", "неожиданный формат ответа get-rule: нет .data"),
        (b'{"data":null}', "неожиданный формат ответа get-rule: нет .data"),
        (b'{"data":[{"rule":{}}]}', "неожиданный формат ответа get-rule: нет .data"),
        (b'{"data":"rule"}', "неожиданный формат ответа get-rule: нет .data"),
        (b'{"data":{}}', "неожиданный формат ответа get-rule: нет .data.rule"),
        (b'{"data":{"rule":null}}', "неожиданный формат ответа get-rule: нет .data.rule"),
        (b'{"data":{"rule":[{}]}}', "неожиданный формат ответа get-rule: нет .data.rule"),
        (b'{"data":{"rule":"text"}}', "неожиданный формат ответа get-rule: нет .data.rule"),
        (b'{"rule":{},"data":{"rules":{}}}', "неожиданный формат ответа get-rule: нет .data.rule"),
    ],
)
def test_envelope_errors_are_printed_without_prefix(sim, tarn, answer, message):
    sim.rules[1] = answer
    assert tarn(*ADD) == (1, b"", message.encode() + b"\n")
    assert sim.requests_to("/web/api/edit-rule") == []


@pytest.mark.parametrize(
    "answer",
    [
        b"",
        b"not json",
        b"[1,2]",
        b'"text"',
        b"42",
        b'{"data":{"rule":{}}',
        b'{"data":{"rule":{"n":1e400}}}',
        b"<html>Service unavailable</html>",
    ],
)
def test_unreadable_fetch_answer_fails_after_prefix(sim, tarn, answer):
    sim.rules[1] = answer
    run = tarn(*ADD)
    assert run.returncode == 1 and run.stdout == b""
    assert run.stderr.startswith("get-rule: ".encode()) and one_line(run.stderr)
    assert "нет .data".encode() not in run.stderr
    assert sim.requests_to("/web/api/edit-rule") == []


@pytest.mark.parametrize("answer", [b"", b"saved", b"[true]"])
def test_unreadable_save_answer_fails_after_prefix(sim, tarn, answer):
    sim.script("/web/api/edit-rule", status=200, body=answer)
    run = tarn(*ADD)
    assert run.returncode == 1 and run.stdout == b""
    assert run.stderr.startswith("edit-rule: ".encode()) and one_line(run.stderr)
    assert len(sim.requests_to("/web/api/edit-rule")) == 1


@pytest.mark.parametrize(
    "trailer",
    [b" trailing words", b'{"second":"object"}', b"\n\n", b"]"],
)
def test_text_after_first_json_value_is_ignored(sim, tarn, trailer):
    sim.rules[1] = b'{"data":{"rule":{"belongingCriteria":{"sender":[]}}}}' + trailer
    assert tarn(*ADD).returncode == 0
    assert sim.saved == [b'{"id":1,"rule":{"belongingCriteria":{"sender":[{"d":"Added by script","m":["new@spam.example"]}]}}}']
