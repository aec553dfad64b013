# SPDX-License-Identifier: Apache-2.0
"""Redirects never carry a secret off the gateway's https origin. Under each of the three logins:
a login redirected to plain http or to another origin ends the run before anything is sent there;
one redirected within the gateway's origin still logs in; and a rule request redirected to
another origin arrives there without credentials, anti-forgery token or body, and without a
Kerberos token being made for it."""

import json

import pytest

from e2e_support import LOGINS, PASSWORD, USER, check_run, run_tool
from gateway_api import EDIT_RULE, GET_RULE, GET_SESSION_INFO, USER_LOGIN
from gatewaysim import GatewaySim
from negotiate_server import NegotiateGate

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")
# The request that carries each login's secret, as the error names it, and its path.
LOGIN_REQUEST = {"local": ("Post", USER_LOGIN), "ntlm": ("Get", GET_SESSION_INFO), "kerberos": ("Get", GET_SESSION_INFO)}
NOT_HTTPS = "redirect to a non-https URL refused"
OTHER_ORIGIN = "redirect to another origin refused: the request carries credentials"


@pytest.fixture
def elsewhere(certs):
    """Another https listener, trusted like the gateway, on another port: where a hostile redirect
    points. It records whatever reaches it."""
    with GatewaySim(certs) as other:
        yield other


@pytest.fixture
def plain(certs):
    """A plain-http listener on another port of the gateway's host, recording what reaches it."""
    with GatewaySim(certs, tls=False) as other:
        yield other


def welcome(login, other, kdc):
    """Makes `other` ask for the login's secret the way a gateway would: a password form, a 401
    that offers only Basic (which the NTLM transport answers with the account itself), or a 401
    "Negotiate" for a Kerberos token."""
    other.users = {USER: PASSWORD}
    if login == "ntlm":
        other.ntlm.offers = ['Basic realm="tarn"']
        other.ntlm.basic_users = {"CORP\\" + USER: PASSWORD}
        other.ntlm.enable()
    if login == "kerberos":
        NegotiateGate(other, kdc.service_keytab).protect(GET_RULE, EDIT_RULE)


def run(prepared, certs, *listeners):
    result = run_tool("--config", prepared.config, "--cacert", certs.ca, *ADD, env=prepared.env)
    for listener in listeners:
        assert listener.wait_idle()
    check_run(result)
    return result


def service_requests(kdc, host):
    """How often the KDC has been asked for a ticket to HTTP/<host> so far."""
    log = kdc.folder / "kdc.log"
    return log.read_text().count("HTTP/%s@" % host) if log.exists() else 0


def headers_named(record, name):
    return [value for key, value in record["headers"] if key.lower() == name.lower()]


TARGETS = {
    "plain http on the gateway's host": lambda plain, elsewhere, path: (plain.url(path), NOT_HTTPS),
    "https on another port": lambda plain, elsewhere, path: (elsewhere.url(path), OTHER_ORIGIN),
    "https on another host": lambda plain, elsewhere, path: (elsewhere.url(path, host="127.0.0.1"), OTHER_ORIGIN),
}


@pytest.mark.parametrize("target", TARGETS)
@pytest.mark.parametrize("status", [302, 307])
@pytest.mark.parametrize("login", LOGINS)
def test_a_login_redirected_off_the_gateway_origin_ends_before_anything_goes_there(
    tmp_path, sim, kdc, certs, plain, elsewhere, login, status, target
):
    prepared = LOGINS[login](tmp_path, sim, kdc, 0o600)
    for listener in (plain, elsewhere):
        welcome(login, listener, kdc)
    method, path = LOGIN_REQUEST[login]
    location, cause = TARGETS[target](plain, elsewhere, path)
    sim.script(path, status=status, redirect_to=location)
    tickets_before = service_requests(kdc, "localhost"), service_requests(kdc, "127.0.0.1")

    result = run(prepared, certs, sim, plain, elsewhere)

    assert result == (1, b"", ('логин: %s "%s": %s\n' % (method, location, cause)).encode())
    assert (plain.connections, elsewhere.connections) == (0, 0)
    assert (service_requests(kdc, "localhost"), service_requests(kdc, "127.0.0.1")) == tickets_before
    assert sim.requests_to(GET_RULE) == []


@pytest.mark.parametrize("login, status", [("local", 307), ("local", 308), ("ntlm", 302), ("ntlm", 307), ("kerberos", 302)])
def test_a_login_redirected_within_the_gateway_origin_still_logs_in(tmp_path, sim, kdc, certs, login, status):
    prepared = LOGINS[login](tmp_path, sim, kdc, 0o600)
    _, path = LOGIN_REQUEST[login]
    moved = path + "?moved=1"
    sim.script(path, status=status, redirect_to=sim.url(moved))
    result = run(prepared, certs, sim)
    assert result.returncode == 0, result
    [final] = [r for r in sim.requests_to(path) if r["path"] == moved and r["status"] == 200]
    if login == "local":
        assert json.loads(final["body"])["password"] == PASSWORD
    else:
        assert headers_named(final, "Authorization")[0].split()[0] in ("NTLM", "Negotiate")


@pytest.mark.parametrize("request_path, status", [(GET_RULE, 302), (EDIT_RULE, 307)])
@pytest.mark.parametrize("host", ["localhost", "127.0.0.1"])
@pytest.mark.parametrize("login", LOGINS)
def test_a_rule_request_redirected_to_another_origin_arrives_there_without_secrets(
    tmp_path, sim, kdc, certs, elsewhere, login, host, request_path, status
):
    prepared = LOGINS[login](tmp_path, sim, kdc, 0o600)
    welcome(login, elsewhere, kdc)
    if login == "kerberos":
        # The gateway asks for a token on the rule requests too, so a ticket for its service
        # is at hand when the redirect comes.
        NegotiateGate(sim, kdc.service_keytab).protect(GET_RULE, EDIT_RULE)
    location = elsewhere.url(request_path + ("?id=1" if request_path == GET_RULE else ""), host=host)
    sim.script(request_path, status=status, redirect_to=location)
    tickets_before = service_requests(kdc, host)

    result = run(prepared, certs, sim, elsewhere)

    assert result.returncode == 1
    assert result.stderr.startswith(("%s: %s: неожиданный статус 401" % ((request_path.rsplit("/", 1)[1],) * 2)).encode())
    [record] = elsewhere.requests
    assert record["method"] == ("POST" if status == 307 else "GET")
    for name in ("Authorization", "Tarn-Xsrf-Token"):
        assert headers_named(record, name) == []
    assert record["body"] == b""
    if host == "127.0.0.1":
        # Cookies follow RFC 6265, which binds them to a host; the gateway's are not sent to another.
        assert headers_named(record, "Cookie") == []
    if login == "kerberos" and host == "127.0.0.1":
        # The login's own ticket is for HTTP/localhost; none is asked for the other host.
        assert service_requests(kdc, host) == tickets_before
