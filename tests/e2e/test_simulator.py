# SPDX-License-Identifier: Apache-2.0
"""The simulator itself, driven by Python's http.client: the peer of every other e2e test must
hold to what they rely on."""

import copy
import gzip
import http.client
import json
import signal
import ssl
import subprocess
import sys

import pytest

from e2e_support import PASSWORD, ROOT, USER
from gatewaysim import GatewaySim, Reply


class Browser:
    """One keep-alive connection that keeps cookies by name, like the gateway's web page."""

    def __init__(self, sim, certs):
        context = ssl.create_default_context(cafile=str(certs.ca))
        self.http = http.client.HTTPSConnection("localhost", sim.port, context=context)
        self.cookies = {}

    def send(self, method, path, body=None, token=None):
        headers = {"Content-Type": "application/json"}
        if self.cookies:
            headers["Cookie"] = "; ".join("%s=%s" % item for item in self.cookies.items())
        if token is not None:
            headers["Tarn-Xsrf-Token"] = token
        self.http.request(method, path, body=body, headers=headers)
        answer = self.http.getresponse()
        data = answer.read()
        for name, value in answer.getheaders():
            if name.lower() == "set-cookie":
                key, _, rest = value.partition("=")
                self.cookies[key] = rest.split(";", 1)[0]
        return answer, data

    def login(self, password=PASSWORD):
        self.send("GET", "/web/api/get-auth-info?session_autorenew=false")
        form = {"password": password, "session_autorenew": False, "username": USER}
        return self.send("POST", "/web/api/user-login", json.dumps(form).encode(), self.token)

    @property
    def token(self):
        return self.cookies.get("TARN-XSRF-TOKEN")


@pytest.fixture
def browser(sim, certs):
    client = Browser(sim, certs)
    yield client
    client.http.close()


def test_login_rotates_session_and_token(browser):
    browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
    before = dict(browser.cookies)
    answer, _ = browser.send(
        "POST", "/web/api/user-login", json.dumps({"password": PASSWORD, "username": USER}).encode(), browser.token
    )
    assert answer.status == 200
    assert browser.cookies["tarn_session"] != before["tarn_session"]
    assert browser.token != before["TARN-XSRF-TOKEN"]


@pytest.mark.parametrize(
    "password, token_of, status",
    [
        (PASSWORD, lambda b: b.token, 200),
        ("wrong", lambda b: b.token, 401),
        (PASSWORD, lambda b: "forged", 403),
        (PASSWORD, lambda b: None, 403),
    ],
)
def test_user_login_checks_password_and_token(browser, password, token_of, status):
    browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
    form = {"password": password, "session_autorenew": False, "username": USER}
    answer, _ = browser.send("POST", "/web/api/user-login", json.dumps(form).encode(), token_of(browser))
    assert answer.status == status


def test_rule_requests_need_login_and_token(browser, sim):
    browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
    assert browser.send("GET", "/web/api/get-rule?id=1", token=browser.token)[0].status == 401
    browser.login()
    assert browser.send("GET", "/web/api/get-rule?id=1", token="forged")[0].status == 403
    assert browser.send("GET", "/web/api/get-rule?id=1")[0].status == 403
    answer, body = browser.send("GET", "/web/api/get-rule?id=1", token=browser.token)
    assert answer.status == 200
    assert json.loads(body)["data"]["rule"] == sim.rules[1]
    assert browser.send("GET", "/web/api/get-rule?id=99", token=browser.token)[0].status == 404


def test_edit_rule_saves_body_and_updates_rule(browser, sim):
    browser.login()
    posted = b'{"id":2,"rule":{"belongingCriteria":{"sender":[]}}}'
    answer, body = browser.send("POST", "/web/api/edit-rule", posted, browser.token)
    assert answer.status == 200
    assert json.loads(body)["success"] is True
    assert sim.saved == [posted]
    assert sim.rules[2] == {"belongingCriteria": {"sender": []}}


def test_unparsed_edits_are_kept_as_sent_and_leave_the_rules_alone(browser, sim):
    sim.parse_edits = False
    rules = copy.deepcopy(sim.rules)
    browser.login()
    posted = b'{"id":2,"rule":{"cut short'
    assert browser.send("POST", "/web/api/edit-rule", posted, "forged")[0].status == 403
    answer, body = browser.send("POST", "/web/api/edit-rule", posted, browser.token)
    assert answer.status == 200
    assert json.loads(body)["success"] is True
    assert sim.saved == [posted]
    assert sim.rules == rules


def test_after_save_hook_saves_a_rival_version_for_given_times(browser, sim):
    seen = []

    def rival(rule_id, rule):
        seen.append((rule_id, rule))
        sim.rules[rule_id] = {"rival": len(seen)}

    sim.after_save(rival, times=2)
    browser.login()
    for n in range(3):
        posted = b'{"id":2,"rule":{"n":%d}}' % n
        assert browser.send("POST", "/web/api/edit-rule", posted, browser.token)[0].status == 200
    assert seen == [(2, {"n": 0}), (2, {"n": 1})]
    assert sim.rules[2] == {"n": 2}


def test_raw_rule_bytes_are_sent_verbatim(browser, sim):
    sim.rules[7] = b'{"data":{"rule":{"x":5.0}}} trailing'
    browser.login()
    assert browser.send("GET", "/web/api/get-rule?id=7", token=browser.token)[1] == sim.rules[7]


def test_keep_alive_one_connection_one_handshake(browser, sim):
    browser.login()
    browser.send("GET", "/web/api/get-rule?id=1", token=browser.token)
    browser.http.close()
    assert sim.wait_idle()
    assert [r["conn"] for r in sim.requests] == [1, 1, 1]
    assert (sim.connections, sim.handshakes, sim.handshake_failures) == (1, 1, 0)


def test_recording_keeps_order_names_and_body(browser, sim):
    browser.send("POST", "/web/api/user-login", b"\x00raw", token="t")
    recorded = sim.requests[0]
    assert (recorded["method"], recorded["path"], recorded["body"]) == ("POST", "/web/api/user-login", b"\x00raw")
    names = [name for name, _ in recorded["headers"]]
    assert names.index("Content-Type") < names.index("Tarn-Xsrf-Token")


def test_script_replaces_answer_for_given_times(browser, sim):
    sim.script("/web/api/get-auth-info", status=503, body=b"busy", headers=[("X-Why", "test")], times=2)
    for _ in range(2):
        answer, body = browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
        assert (answer.status, body, answer.getheader("X-Why")) == (503, b"busy", "test")
    assert browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")[0].status == 200


def test_script_without_status_bends_the_normal_answer(browser, sim):
    sim.script("/web/api/get-rule", gzip=True)
    browser.login()
    answer, body = browser.send("GET", "/web/api/get-rule?id=1", token=browser.token)
    assert answer.status == 200
    assert answer.getheader("Content-Encoding") == "gzip"
    assert int(answer.getheader("Content-Length")) == len(body)
    assert json.loads(gzip.decompress(body))["data"]["rule"] == sim.rules[1]


def test_script_handler_and_redirect(browser, sim):
    sim.script("/web/api/get-session-info", redirect_to="/elsewhere")
    sim.script("/elsewhere", handler=lambda exchange: Reply(418, [], exchange.target.encode()))
    answer, _ = browser.send("GET", "/web/api/get-session-info")
    assert (answer.status, answer.getheader("Location")) == (302, "/elsewhere")
    answer, body = browser.send("GET", "/elsewhere?x=1")
    assert (answer.status, body) == (418, b"/elsewhere?x=1")


def test_session_info_handler_is_pluggable(browser, sim):
    assert browser.send("GET", "/web/api/get-session-info")[0].status == 401
    browser.login()
    assert browser.send("GET", "/web/api/get-session-info")[0].status == 200
    sim.session_info_handler = lambda exchange: Reply(418, [], b"")
    assert browser.send("GET", "/web/api/get-session-info")[0].status == 418


def test_close_mid_body_cuts_the_answer(browser, sim):
    sim.script("/web/api/get-auth-info", close_mid_body=True)
    with pytest.raises(http.client.IncompleteRead):
        browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")


def test_close_ends_the_connection_after_the_answer(browser, sim):
    sim.script("/web/api/get-auth-info", close=True)
    browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
    browser.send("GET", "/web/api/get-auth-info?session_autorenew=false")
    assert [r["conn"] for r in sim.requests] == [1, 2]


def test_chunked_request_body_is_recorded_decoded(sim, certs):
    context = ssl.create_default_context(cafile=str(certs.ca))
    connection = http.client.HTTPSConnection("localhost", sim.port, context=context)
    connection.request("POST", "/web/api/edit-rule", body=iter([b"ab", b"cd"]), encode_chunked=True)
    connection.getresponse().read()
    connection.close()
    assert (sim.requests[0]["body"], sim.requests[0]["chunked"]) == (b"abcd", True)


def test_plain_http_mode_answers_and_records_without_a_handshake(certs):
    with GatewaySim(certs, tls=False) as plain:
        connection = http.client.HTTPConnection("localhost", plain.port, timeout=10)
        connection.request("GET", "/web/api/get-auth-info?session_autorenew=false", headers={"Authorization": "Basic eDp5"})
        answer = connection.getresponse()
        answer.read()
        connection.close()
        assert plain.wait_idle()
        assert answer.status == 200
        assert plain.url("/x") == "http://localhost:%d/x" % plain.port
        assert (plain.connections, plain.handshakes) == (1, 0)
        assert ("Authorization", "Basic eDp5") in plain.requests[0]["headers"]


@pytest.mark.parametrize("fault", ["close", "plain"])
def test_tls_faults_fail_the_handshake(sim, certs, fault):
    sim.tls_fault = fault
    context = ssl.create_default_context(cafile=str(certs.ca))
    connection = http.client.HTTPSConnection("localhost", sim.port, context=context, timeout=10)
    with pytest.raises((ssl.SSLError, OSError)):
        connection.request("GET", "/web/api/get-auth-info")
    assert sim.requests == []


@pytest.mark.parametrize(
    "cert, trust, ok",
    [
        ("leaf", "ca.pem", True),
        ("self", "self.pem", True),
        ("self", "ca.pem", False),
        ("wrong", "ca.pem", False),
    ],
)
def test_certificates(certs, cert, trust, ok):
    with GatewaySim(certs, cert=cert) as gateway:
        context = ssl.create_default_context(cafile=str(certs.path(trust)))
        connection = http.client.HTTPSConnection("localhost", gateway.port, context=context, timeout=10)
        try:
            connection.request("GET", "/web/api/get-auth-info?session_autorenew=false")
            assert ok and connection.getresponse().status == 200
        except ssl.SSLError:
            assert not ok
        finally:
            connection.close()


def test_program_prints_port_and_stops_on_sigterm(tmp_path, certs):
    program = subprocess.Popen(
        [sys.executable, str(ROOT / "tools" / "gateway-sim" / "gatewaysim.py"), "--port", "0", "--cert-dir", str(tmp_path)],
        stdout=subprocess.PIPE,
        text=True,
    )
    try:
        line = program.stdout.readline()
        assert line.startswith("PORT ")
        context = ssl.create_default_context(cafile=str(tmp_path / "ca.pem"))
        connection = http.client.HTTPSConnection("localhost", int(line.split()[1]), context=context, timeout=10)
        connection.request("GET", "/web/api/get-auth-info?session_autorenew=false")
        assert connection.getresponse().status == 200
        connection.close()
    finally:
        program.send_signal(signal.SIGTERM)
        assert program.wait(timeout=10) == 0
