# SPDX-License-Identifier: Apache-2.0
"""A run with a domain account through NTLM: the handshake on get-session-info as the wire shows
it, the NTLMv2 answer checked by the simulator and again by impacket, and every way the
handshake can fail reaching the user."""

import base64
import struct

import pytest
from impacket import ntlm as impacket_ntlm

from e2e_support import PASSWORD, USER, set_cookies
from ntlm_server import (
    NEGOTIATE_KEY_EXCH,
    NEGOTIATE_LM_KEY,
    NEGOTIATE_UNICODE,
    SERVER_FLAGS,
    av_pair,
    challenge_message,
    filetime_now,
)

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")
SESSION_INFO = "/web/api/get-session-info"

V3_RULE = {
    "id": 1,
    "belongingCriteria": {"sender": [{"d": "Спам", "m": ["spam@bad.example"]}], "recipient": []},
}
SAVED = (
    '{"id":1,"rule":{"belongingCriteria":{"recipient":[],'
    '"sender":[{"d":"Спам","m":["spam@bad.example","new@spam.example"]}]},"id":1}}'
).encode()
PRINTED = '{"data":{"id":1},"message":"Правило сохранено","success":true}\n'.encode()


@pytest.fixture(autouse=True)
def gateway(sim):
    sim.rules[1] = V3_RULE
    sim.ntlm.users = {USER: PASSWORD}
    sim.ntlm.enable()
    return sim


@pytest.fixture
def ntlm_config(tmp_path, sim, make_config):
    def make(username="CORP\\" + USER, password=PASSWORD):
        account = {}
        if username is not None:
            account["username"] = username
        if password is not None:
            account["password"] = password
        return make_config(tmp_path, {"tarn": {"host": sim.address, "auth_type": "ntlm"}, "ntlm": account})

    return make


@pytest.fixture
def login_run(tarn, ntlm_config):
    def run(username="CORP\\" + USER, password=PASSWORD):
        return tarn(*ADD, config=ntlm_config(username, password))

    return run


def authorizations(record):
    return [value for name, value in record["headers"] if name.lower() == "authorization"]


def cookie_names(record):
    return {
        item.strip().partition("=")[0]
        for name, value in record["headers"]
        if name.lower() == "cookie"
        for item in value.split(";")
    }


def login_failure(sim, text):
    return (1, b"", ('логин: Get "https://%s%s": %s\n' % (sim.address, SESSION_INFO, text)).encode())


def impacket_proof(record, password):
    """NTOWFv2 and NTProofStr as impacket computes them for the recorded handshake."""
    user = record["user"].decode("utf-16-le")
    domain = record["domain"].decode("utf-16-le")
    key = impacket_ntlm.NTOWFv2(user, password, domain)
    blob = record["nt"][16:]
    return key, impacket_ntlm.hmac_md5(key, record["server_challenge"] + blob)


def test_whole_job_under_ntlm_login(sim, login_run):
    assert login_run() == (0, PRINTED, b"")
    assert sim.saved == [SAVED]
    paths = [r["path"] for r in sim.requests]
    assert paths == [
        "/web/api/get-auth-info?session_autorenew=false",
        SESSION_INFO,
        SESSION_INFO,
        SESSION_INFO,
        "/web/api/get-rule?id=1",
        "/web/api/edit-rule",
    ]
    opening, anonymous, negotiate, authenticate, fetch, save = sim.requests
    assert [r["status"] for r in sim.requests] == [200, 401, 401, 200, 200, 200]
    # The handshake travels over one kept-alive connection; so does the whole run.
    assert [r["conn"] for r in sim.requests] == [1] * 6
    assert sim.connections == 1
    # Only the handshake carries credentials, and never as Basic.
    for record in (opening, anonymous, fetch, save):
        assert authorizations(record) == []
    assert authorizations(negotiate)[0].startswith("NTLM TlRMTVNTUAAB")
    assert authorizations(authenticate)[0].startswith("NTLM TlRMTVNTUAAD")
    # Each get-session-info carries the common headers and the session of get-auth-info.
    for record in (anonymous, negotiate, authenticate):
        names = {name.lower() for name, _ in record["headers"]}
        assert {"tarn-xsrf-token", "origin", "referer", "content-type"} <= names
        assert "tarn_session" in cookie_names(record)
    # The session of the final answer goes with the rule requests.
    session = set_cookies(authenticate)["tarn_session"]
    for record in (fetch, save):
        assert "tarn_session=" + session in dict(record["headers"]).get("Cookie", "")


@pytest.mark.parametrize(
    "typed, negotiate_domain, user, domain",
    [
        ("CORP\\" + USER, b"CORP", USER, "CORP"),
        ("corp\\" + USER, b"CORP", USER, "CORP"),
        (USER, None, USER, "CORP"),
        (USER + "@corp.example", None, USER + "@corp.example", ""),
        ("Корп\\Оператор", "КОРП".encode(), "Оператор", "CORP"),
    ],
)
@pytest.mark.parametrize("timestamp", [True, False])
@pytest.mark.parametrize("with_info", [True, False])
def test_ntlmv2_answer_verified_by_simulator_and_impacket(
    sim, login_run, typed, negotiate_domain, user, domain, timestamp, with_info
):
    sim.ntlm.users = {user: PASSWORD}
    sim.ntlm.plan.with_timestamp = timestamp
    sim.ntlm.plan.with_target_info = with_info
    assert login_run(typed).returncode == 0

    [negotiation] = sim.ntlm.negotiations
    flags = 0xA0880001 | (0x1000 if negotiate_domain is not None else 0)
    assert negotiation["flags"] == flags
    assert negotiation["domain"] == (negotiate_domain or b"")
    assert negotiation["version"] == bytes([6, 1]) + struct.pack("<H", 7601) + b"\0\0\0\x0f"

    [record] = sim.ntlm.authentications
    assert record["verified"]
    assert record["user"] == user.encode("utf-16-le")
    assert record["domain"] == domain.encode("utf-16-le")
    assert record["flags"] == SERVER_FLAGS & ~0x02000000
    assert record["workstation"] == b"" and record["session_key"] == b""
    key, proof = impacket_proof(record, PASSWORD)
    assert proof == record["nt"][:16]

    blob = record["nt"][16:]
    client_challenge = blob[16:24]
    assert blob[28 : len(blob) - 4] == record["target_info"]
    if record["timestamp"] is not None:
        assert blob[8:16] == struct.pack("<Q", record["timestamp"])
    else:
        # The client's own clock, as a FILETIME.
        assert abs(struct.unpack("<Q", blob[8:16])[0] - filetime_now()) < 600 * 10**7
    if with_info:
        assert record["lm"] == b""
    else:
        lm = impacket_ntlm.hmac_md5(key, record["server_challenge"] + client_challenge)
        assert record["lm"] == lm + client_challenge


def test_client_challenge_is_fresh_every_run(sim, login_run):
    assert login_run().returncode == 0
    assert login_run().returncode == 0
    first, second = (record["nt"][16 + 16 : 16 + 24] for record in sim.ntlm.authentications)
    assert first != second


@pytest.mark.parametrize(
    "offers, scheme",
    [
        (["NTLM"], "NTLM"),
        (["Negotiate"], "Negotiate"),
        (["Negotiate", "NTLM"], "NTLM"),
        (["NTLMSSP"], "NTLM"),
    ],
)
def test_scheme_word_follows_the_offer(sim, login_run, offers, scheme):
    sim.ntlm.offers = offers
    assert login_run().returncode == 0
    negotiate, authenticate = sim.requests_to(SESSION_INFO)[1:]
    assert authorizations(negotiate)[0].startswith(scheme + " TlRMTVNT")
    assert authorizations(authenticate)[0].startswith(scheme + " TlRMTVNT")
    assert sim.ntlm.authentications[0]["verified"]


def test_authenticate_scheme_follows_the_challenge_answer(sim, login_run):
    sim.ntlm.offers = ["Negotiate"]
    sim.ntlm.challenge_scheme = "NTLM"
    assert login_run().returncode == 0
    negotiate, authenticate = sim.requests_to(SESSION_INFO)[1:]
    assert authorizations(negotiate)[0].startswith("Negotiate ")
    assert authorizations(authenticate)[0].startswith("NTLM ")


@pytest.mark.parametrize(
    "offers, basic_ok, status",
    [
        (['Basic realm="tarn"'], True, 0),
        (['Basic realm="tarn"'], False, 401),
        ([], True, 0),
        (["ntlm"], False, 401),
    ],
)
def test_basic_is_sent_only_when_neither_scheme_is_offered(sim, login_run, offers, basic_ok, status):
    sim.ntlm.offers = offers
    if basic_ok:
        sim.ntlm.basic_users = {"CORP\\" + USER: PASSWORD}
    run = login_run()
    if status:
        assert run == (1, b"", "логин: get-session-info (ntlm): неожиданный статус 401\n".encode())
    else:
        assert run == (0, PRINTED, b"")
    anonymous, basic = sim.requests_to(SESSION_INFO)
    assert authorizations(anonymous) == []
    assert authorizations(basic)[0].startswith("Basic ")
    assert anonymous["conn"] == basic["conn"]
    assert sim.ntlm.negotiations == []


def test_anonymous_success_needs_no_credentials(sim, login_run):
    sim.script(SESSION_INFO, handler=lambda exchange: sim.ntlm.login_reply(exchange, USER))
    assert login_run() == (0, PRINTED, b"")
    [only] = sim.requests_to(SESSION_INFO)
    assert authorizations(only) == []


@pytest.mark.parametrize("status", [403, 500, 302])
def test_final_status_other_than_200_ends_the_login(sim, login_run, status):
    sim.script(SESSION_INFO, status=status)
    run = login_run()
    assert run == (1, b"", ("логин: get-session-info (ntlm): неожиданный статус %d\n" % status).encode())
    assert sim.requests_to("/web/api/get-rule") == []


def test_wrong_password_is_refused_after_the_handshake(sim, login_run):
    sim.ntlm.users = {USER: "another password"}
    run = login_run()
    assert run == (1, b"", "логин: get-session-info (ntlm): неожиданный статус 401\n".encode())
    assert [r["verified"] for r in sim.ntlm.authentications] == [False]


@pytest.mark.parametrize("header", ["NTLM", "NTLM ", "Basic realm=x"])
def test_answer_without_challenge_data_is_the_final_answer(sim, login_run, header):
    sim.ntlm.plan.header = header
    run = login_run()
    assert run == (1, b"", "логин: get-session-info (ntlm): неожиданный статус 401\n".encode())
    assert len(sim.requests_to(SESSION_INFO)) == 2


def test_a_200_in_place_of_the_challenge_logs_in(sim, login_run):
    sim.ntlm.plan.bend = lambda exchange, reply: sim.ntlm.login_reply(exchange, USER)
    assert login_run() == (0, PRINTED, b"")
    assert len(sim.requests_to(SESSION_INFO)) == 2


def test_challenge_taken_from_the_ntlm_value_after_a_basic_one(sim, login_run):
    def basic_first(exchange, reply):
        reply.headers.insert(0, ("WWW-Authenticate", 'Basic realm="x y"'))
        return reply

    sim.ntlm.plan.bend = basic_first
    assert login_run().returncode == 0
    assert sim.ntlm.authentications[0]["verified"]


def _message(flags=SERVER_FLAGS, name="CORP".encode("utf-16-le"), info=None):
    if info is None:
        info = av_pair(2, "CORP".encode("utf-16-le")) + av_pair(0, b"")
    return challenge_message(flags, b"\x11" * 8, name, info)


def _with(message, at, fmt, value):
    data = bytearray(message)
    struct.pack_into(fmt, data, at, value)
    return bytes(data)


CHALLENGE_FAULTS = [
    ("truncated", _message()[:30], "challenge message too short: 30 bytes, its fixed part has 48"),
    ("garbage", b"\x9a" * 64, "message is not a valid challenge message: signature 9a9a9a9a9a9a9a9a, type 2593823386"),
    ("negotiate message", _with(_message(), 8, "<I", 1), "message is not a valid challenge message: signature 4e544c4d53535000, type 1"),
    ("target name past the end", _with(_message(), 16, "<I", 4000), "error reading data, varField extends beyond buffer"),
    ("target information past the end", _with(_message(), 40, "<H", 200), "error reading data, varField extends beyond buffer"),
    ("pair length past the list", _message(info=struct.pack("<HH", 2, 40) + b"C\0O\0"), "expected to read 40 bytes, got only 4"),
    ("pair header cut", _message(info=b"\x02\x00\x08"), "expected to read 4 bytes, got only 3"),
    ("odd Unicode target name", _message(name=b"CORP\0"), "unicode (UTF 16 LE) specified, but uneven data length"),
    ("LM_KEY", _message(flags=SERVER_FLAGS | NEGOTIATE_LM_KEY), "only NTLM v2 is supported, but server requested v1 (NTLMSSP_NEGOTIATE_LM_KEY)"),
    ("LM_KEY and KEY_EXCH", _message(flags=SERVER_FLAGS | NEGOTIATE_LM_KEY | NEGOTIATE_KEY_EXCH), "only NTLM v2 is supported, but server requested v1 (NTLMSSP_NEGOTIATE_LM_KEY)"),
    ("KEY_EXCH", _message(flags=SERVER_FLAGS | NEGOTIATE_KEY_EXCH), "key exchange requested but not supported (NTLMSSP_NEGOTIATE_KEY_EXCH)"),
    ("no Unicode", _message(flags=SERVER_FLAGS & ~NEGOTIATE_UNICODE), "only unicode is supported"),
    ("oversized target information", _message(info=av_pair(1, b"x" * 65531)), "NT response too long for an NTLM message: 65583 bytes"),
]


@pytest.mark.parametrize("message, text", [c[1:] for c in CHALLENGE_FAULTS], ids=[c[0] for c in CHALLENGE_FAULTS])
def test_challenge_faults_reach_the_user(sim, login_run, message, text):
    sim.ntlm.plan.message = message
    assert login_run() == login_failure(sim, text)
    assert len(sim.requests_to(SESSION_INFO)) == 2
    assert sim.ntlm.authentications == []
    assert sim.saved == []


@pytest.mark.parametrize(
    "header, text",
    [
        ("NTLM !!!!", "illegal base64 data at input byte 0"),
        ("NTLM TlRMTVNTUAACAAAA=", "illegal base64 data at input byte 16"),
        ("Negotiate " + "A" * 6000 + "!", "illegal base64 data at input byte 6000"),
    ],
)
def test_challenge_that_is_not_base64_reaches_the_user(sim, login_run, header, text):
    sim.ntlm.plan.header = header
    assert login_run() == login_failure(sim, text)


def test_trailing_bytes_after_the_challenge_are_ignored(sim, login_run):
    def padded(exchange, reply):
        name, value = reply.headers[0]
        data = base64.b64decode(value.split(" ", 1)[1]) + b"\0" * 30000
        exchange.conn.state["ntlm"]["challenge"] = data
        reply.headers[0] = (name, "NTLM " + base64.b64encode(data).decode())
        return reply

    sim.ntlm.plan.bend = padded
    assert login_run().returncode == 0
    assert sim.ntlm.authentications[0]["verified"]


def test_oversized_challenge_header_fails_the_request(sim, login_run):
    sim.ntlm.plan.header = "NTLM " + "A" * 200000
    run = login_run()
    assert run.returncode == 1
    assert run.stderr.startswith(('логин: Get "https://%s%s": ' % (sim.address, SESSION_INFO)).encode())
    assert sim.ntlm.authentications == []


@pytest.mark.parametrize("username, password", [("", ""), (None, None), ("CORP\\", "")])
def test_empty_account_stops_at_the_challenge(sim, login_run, username, password):
    assert login_run(username, password) == login_failure(sim, "anonymous authentication not supported")
    assert len(sim.requests_to(SESSION_INFO)) == 2


def test_cookies_of_401_answers_are_not_kept(sim, login_run):
    sim.ntlm.unauthorized_cookies = [
        "TARN-XSRF-TOKEN=from-401; Path=/; Secure",
        "tarn_session=from-401; Path=/; Secure",
        "probe=from-401; Path=/; Secure",
    ]
    assert login_run() == (0, PRINTED, b"")
    for record in sim.requests[2:]:
        assert "from-401" not in dict(record["headers"]).get("Cookie", "")
        assert "from-401" not in dict(record["headers"]).get("Tarn-Xsrf-Token", "")
    login = sim.requests_to(SESSION_INFO)[-1]
    fetch = sim.requests_to("/web/api/get-rule")[0]
    assert dict(fetch["headers"])["Tarn-Xsrf-Token"] == set_cookies(login)["TARN-XSRF-TOKEN"]


def test_rule_requests_cross_the_ntlm_transport_unchanged_even_on_401(sim, login_run):
    sim.script("/web/api/get-rule", status=401, headers=[("WWW-Authenticate", "NTLM")])
    run = login_run()
    assert run == (1, b"", "get-rule: get-rule: неожиданный статус 401\n".encode())
    [fetch] = sim.requests_to("/web/api/get-rule")
    assert authorizations(fetch) == []


def test_handshake_moved_to_another_connection_is_refused(sim, login_run):
    def closing(exchange, reply):
        reply.close = True
        return reply

    sim.ntlm.plan.bend = closing
    run = login_run()
    assert run == (1, b"", "логин: get-session-info (ntlm): неожиданный статус 401\n".encode())
    anonymous, negotiate, authenticate = sim.requests_to(SESSION_INFO)
    assert anonymous["conn"] == negotiate["conn"] != authenticate["conn"]


def test_password_never_shown(sim, login_run):
    """Success and every kind of failure: neither the password nor its encoded forms show."""
    secret_forms = [
        PASSWORD.encode(),
        PASSWORD.encode("utf-16-le"),
        base64.b64encode(("CORP\\%s:%s" % (USER, PASSWORD)).encode()),
    ]
    outputs = [login_run()]
    sim.ntlm.users = {}
    outputs.append(login_run())
    sim.ntlm.plan.message = b"garbage"
    outputs.append(login_run())
    sim.ntlm.offers = []
    outputs.append(login_run())
    assert [run.returncode for run in outputs] == [0, 1, 1, 1]
    for run in outputs:
        for secret in secret_forms:
            assert secret not in run.stdout + run.stderr
