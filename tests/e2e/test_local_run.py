# SPDX-License-Identifier: Apache-2.0
"""A whole run with a local account: what goes over the wire, in which order, on how many
connections, and what the tool prints."""

import pytest

from e2e_support import escaped_password, set_cookies

V3_RULE = {
    "name": "Чёрный список",
    "id": 1,
    "enabled": True,
    "belongingCriteria": {
        "sender": [
            {"d": "Спам", "m": ["spam@bad.example"]},
            {"d": "Сети", "i": ["198.51.100.23"]},
        ],
        "recipient": [{"d": "Все", "m": ["*@corp.example"]}],
    },
}

SAVED_AFTER_ADD = (
    '{"id":1,"rule":{"belongingCriteria":{"recipient":[{"d":"Все","m":["*@corp.example"]}],'
    '"sender":[{"d":"Спам","m":["spam@bad.example","new@spam.example"]},{"d":"Сети","i":["198.51.100.23"]}]},'
    '"enabled":true,"id":1,"name":"Чёрный список"}}'
).encode()

SAVED_AFTER_DELETE = (
    '{"id":1,"rule":{"belongingCriteria":{"recipient":[{"d":"Все","m":["*@corp.example"]}],'
    '"sender":[{"d":"Сети","i":["198.51.100.23"]}]},'
    '"enabled":true,"id":1,"name":"Чёрный список"}}'
).encode()

SAVED_UNCHANGED = (
    '{"id":1,"rule":{"belongingCriteria":{"recipient":[{"d":"Все","m":["*@corp.example"]}],'
    '"sender":[{"d":"Спам","m":["spam@bad.example"]},{"d":"Сети","i":["198.51.100.23"]}]},'
    '"enabled":true,"id":1,"name":"Чёрный список"}}'
).encode()

PRINTED_ANSWER = '{"data":{"id":1},"message":"Правило сохранено","success":true}\n'.encode()

COMMON = ("Tarn-Xsrf-Token", "Origin", "Referer", "Content-Type")


def values(record, name):
    return [value for key, value in record["headers"] if key.lower() == name.lower()]


def common_headers(record):
    return {name: values(record, name) for name in COMMON}


@pytest.fixture(autouse=True)
def v3_rule(sim):
    sim.rules[1] = V3_RULE


@pytest.mark.parametrize(
    "action, address, saved",
    [("add", "new@spam.example", SAVED_AFTER_ADD), ("delete", "spam@bad.example", SAVED_AFTER_DELETE)],
)
def test_run_prints_answer_and_saves_edited_rule(sim, tarn, action, address, saved):
    run = tarn("--id", "1", "--action", action, "--email", address)
    assert run == (0, PRINTED_ANSWER, b"")
    assert sim.saved == [saved]


def test_request_sequence_methods_paths_and_bodies(sim, tarn):
    tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    assert [(r["method"], r["path"], r["body"]) for r in sim.requests] == [
        ("GET", "/web/api/get-auth-info?session_autorenew=false", b""),
        (
            "POST",
            "/web/api/user-login",
            ('{"password":"%s","session_autorenew":false,"username":"admin"}' % escaped_password()).encode(),
        ),
        ("GET", "/web/api/get-rule?id=1", b""),
        ("POST", "/web/api/edit-rule", SAVED_AFTER_ADD),
    ]
    assert all(r["version"] == "HTTP/1.1" for r in sim.requests)
    for posted in (sim.requests[1], sim.requests[3]):
        assert values(posted, "Content-Length") == [str(len(posted["body"]))]
        assert not posted["chunked"]


def test_common_headers_on_every_request_but_session_opening(sim, tarn):
    tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    opening, login, fetch, save = sim.requests
    assert common_headers(opening) == {name: [] for name in COMMON}
    base = "https://" + sim.address
    token_of_session = set_cookies(opening)["TARN-XSRF-TOKEN"]
    token_of_login = set_cookies(login)["TARN-XSRF-TOKEN"]
    assert token_of_session != token_of_login
    expected = {"Origin": [base], "Referer": [base + "/en_US/"], "Content-Type": ["application/json"]}
    assert common_headers(login) == {"Tarn-Xsrf-Token": [token_of_session], **expected}
    assert common_headers(fetch) == {"Tarn-Xsrf-Token": [token_of_login], **expected}
    assert common_headers(save) == {"Tarn-Xsrf-Token": [token_of_login], **expected}
    assert all(values(r, "Host") == [sim.address] for r in sim.requests)
    assert all(any("gzip" in v for v in values(r, "Accept-Encoding")) for r in sim.requests)


def test_session_cookies_of_each_answer_go_with_the_next_request(sim, tarn):
    tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    opening, login, fetch, save = sim.requests

    def sent_cookies(record):
        pairs = (item.strip().partition("=") for line in values(record, "Cookie") for item in line.split(";"))
        return {name: value for name, _, value in pairs}

    assert sent_cookies(login) == set_cookies(opening)
    assert sent_cookies(fetch) == set_cookies(login)
    assert sent_cookies(save) == set_cookies(login)


@pytest.mark.parametrize("gzip_path", [None, "/web/api/get-auth-info", "/web/api/get-rule", "/web/api/edit-rule"])
def test_whole_run_uses_one_connection_and_one_handshake(sim, tarn, gzip_path):
    if gzip_path:
        sim.script(gzip_path, gzip=True)
    run = tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    assert run == (0, PRINTED_ANSWER, b"")
    assert [r["conn"] for r in sim.requests] == [1, 1, 1, 1]
    assert (sim.connections, sim.handshakes, sim.handshake_failures) == (1, 1, 0)
    # HTTP/1.1 only: the handshake offers no protocol negotiation.
    assert sim.requests[0]["alpn"] is None
    assert sim.requests[0]["tls"] in ("TLSv1.2", "TLSv1.3")


def test_proxy_settings_of_the_environment_are_ignored(sim, tarn):
    dead_proxy = "http://127.0.0.1:9"
    env = {"PATH": "/usr/bin:/bin", "https_proxy": dead_proxy, "HTTPS_PROXY": dead_proxy, "all_proxy": dead_proxy}
    assert tarn("--id", "1", "--action", "add", "--email", "new@spam.example", env=env).returncode == 0
    assert sim.saved == [SAVED_AFTER_ADD]


def _drop_token_cookie(reply):
    reply.headers = [(n, v) for n, v in reply.headers if not v.startswith("TARN-XSRF-TOKEN=")]
    return reply


def _token_path(path):
    def bend(reply):
        reply.headers = [
            (n, v.replace("; Path=/;", "; Path=%s;" % path) if v.startswith("TARN-XSRF-TOKEN=") else v)
            for n, v in reply.headers
        ]
        return reply

    return bend


@pytest.mark.parametrize(
    "bent_path, bend, login_token, rule_token",
    [
        # No token cookie at all: the header still goes out, empty.
        ("/web/api/get-auth-info", _drop_token_cookie, "", "from-login"),
        # The login sets none: the token of the session opening stays in use.
        ("/web/api/user-login", _drop_token_cookie, "from-opening", "from-opening"),
        # A token cookie for another path is not the root's token.
        ("/web/api/get-auth-info", _token_path("/web/api"), "", "from-login"),
    ],
)
def test_token_taken_from_root_cookie_after_opening_and_login(sim, tarn, bent_path, bend, login_token, rule_token):
    sim.check_token = False
    sim.script(bent_path, handler=lambda exchange: bend(sim.route(exchange)))
    assert tarn("--id", "1", "--action", "add", "--email", "new@spam.example").returncode == 0
    opening, login, fetch, save = sim.requests
    tokens = {
        "": "",
        "from-opening": set_cookies(opening).get("TARN-XSRF-TOKEN"),
        "from-login": set_cookies(login).get("TARN-XSRF-TOKEN"),
    }
    assert values(login, "Tarn-Xsrf-Token") == [tokens[login_token]]
    assert values(fetch, "Tarn-Xsrf-Token") == [tokens[rule_token]]
    assert values(save, "Tarn-Xsrf-Token") == [tokens[rule_token]]


def test_token_cookie_under_other_path_is_still_sent_below_it(sim, tarn):
    sim.check_token = False
    sim.script("/web/api/get-auth-info", handler=lambda exchange: _token_path("/web/api")(sim.route(exchange)))
    tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    token = set_cookies(sim.requests[0])["TARN-XSRF-TOKEN"]
    assert any("TARN-XSRF-TOKEN=" + token in line for line in values(sim.requests[1], "Cookie"))


def test_token_set_after_login_is_sent_as_cookie_but_not_as_header(sim, tarn):
    sim.check_token = False
    late = ("Set-Cookie", "TARN-XSRF-TOKEN=late-token; Path=/; Secure")
    sim.script("/web/api/get-rule", headers=[late])
    assert tarn("--id", "1", "--action", "add", "--email", "new@spam.example").returncode == 0
    login, save = sim.requests[1], sim.requests[3]
    assert values(save, "Tarn-Xsrf-Token") == [set_cookies(login)["TARN-XSRF-TOKEN"]]
    assert any("TARN-XSRF-TOKEN=late-token" in line for line in values(save, "Cookie"))


def test_gateway_refuses_a_token_that_does_not_match_its_cookie(sim, tarn):
    sim.script("/web/api/get-rule", headers=[("Set-Cookie", "TARN-XSRF-TOKEN=late-token; Path=/; Secure")])
    run = tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    refusal = sim.requests[3]["reply_body"]
    assert b"token" in refusal
    assert run == (1, b"", "edit-rule: edit-rule: неожиданный статус 403: ".encode() + refusal + b"\n")


def test_missing_account_keys_are_sent_empty(sim, tarn, make_config, tmp_path):
    config = make_config(tmp_path, {"tarn": {"host": sim.address, "auth_type": "local"}, "local": {}})
    run = tarn("--id", "1", "--action", "add", "--email", "new@spam.example", config=config)
    assert run == (1, b"", "логин: user-login: неожиданный статус 401\n".encode())
    assert sim.requests[1]["body"] == b'{"password":"","session_autorenew":false,"username":""}'
    assert len(sim.requests) == 2


@pytest.mark.parametrize(
    "id_text, id_sent",
    [("-3", "-3"), ("0x1F", "31"), ("010", "8"), ("9223372036854775807", "9223372036854775807")],
)
def test_rule_id_goes_in_decimal_to_fetch_and_save(sim, tarn, id_text, id_sent):
    sim.rules[int(id_sent)] = V3_RULE
    assert tarn("--id", id_text, "--action", "add", "--email", "new@spam.example").returncode == 0
    assert sim.requests[2]["path"] == "/web/api/get-rule?id=" + id_sent
    assert sim.saved == [SAVED_AFTER_ADD.replace(b'{"id":1,', b'{"id":%s,' % id_sent.encode(), 1)]


def test_redirected_fetch_is_judged_by_final_answer(sim, tarn):
    sim.script("/web/api/get-rule?id=1", redirect_to="/web/api/get-rule?id=1&moved=1")
    run = tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    assert run == (0, PRINTED_ANSWER, b"")
    assert [r["path"] for r in sim.requests][2:] == [
        "/web/api/get-rule?id=1",
        "/web/api/get-rule?id=1&moved=1",
        "/web/api/edit-rule",
    ]


def test_redirect_to_missing_page_fails_with_final_status(sim, tarn):
    sim.script("/web/api/get-rule?id=1", redirect_to="/web/api/get-rule?id=404")
    run = tarn("--id", "1", "--action", "add", "--email", "new@spam.example")
    assert run == (1, b"", "get-rule: get-rule: неожиданный статус 404\n".encode())
    assert sim.requests_to("/web/api/edit-rule") == []


def test_unchanged_rule_is_saved_all_the_same(sim, tarn):
    assert tarn("--id", "1", "--action", "add", "--email", "spam@bad.example").returncode == 0
    assert sim.saved == [SAVED_UNCHANGED]
