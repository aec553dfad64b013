# SPDX-License-Identifier: Apache-2.0
"""Kerberos logins against a real KDC: the whole job through SPNEGO, and every way the login
can fail before or during the AS exchange."""

import base64
import os
import re
import subprocess

import pytest

from e2e_support import (
    check_run,
    closed_port,
    make_config,
    one_line,
    run_tool,
    tool_binary,
    tool_is_sanitized,
)
from gateway_api import EDIT_RULE, GET_AUTH_INFO, GET_RULE, GET_SESSION_INFO
from kdc import AES256, PRINCIPAL, REALM, keytab_bytes, keytab_entry, keytab_keys
from negotiate_server import KRB5_OID, SPNEGO_OID

PRINTED_ANSWER = '{"data":{"id":1},"message":"Правило сохранено","success":true}\n'.encode()


@pytest.fixture
def kerberos(tmp_path, sim, certs, kdc):
    """Runs the tool with a Kerberos login to `sim`: keytab, principal and krb5.conf default to
    the realm's user; None leaves a key out of the configuration."""

    def run(keytab=kdc.user_keytab, principal=PRINCIPAL, krb5_conf=kdc.client_conf, host=None, args=None):
        section = {}
        if keytab is not None:
            section["keytab"] = keytab
        if principal is not None:
            section["principal"] = principal
        config = make_config(
            tmp_path, {"tarn": {"host": host or sim.address, "auth_type": "kerberos"}, "kerberos": section}
        )
        env = dict(os.environ)
        env.pop("KRB5_CONFIG", None)
        if krb5_conf is not None:
            env["KRB5_CONFIG"] = str(krb5_conf)
        args = args or ["--id", "1", "--email", "new@spam.example", "--action", "add"]
        # The time-out only keeps a hung run from holding the suite; how long a run takes is no test.
        result = run_tool("--config", config, "--cacert", certs.ca, *args, env=env, timeout=300)
        assert sim.wait_idle()
        check_run(result)
        check_no_key_material(result, kdc)
        return result

    return run


def check_no_key_material(result, kdc):
    output = result.stdout + result.stderr
    for path in (kdc.user_keytab, kdc.service_keytab):
        for key in keytab_keys(path.read_bytes()):
            for form in (key, key.hex().encode(), key.hex().upper().encode(), base64.b64encode(key)):
                assert form not in output


def paths(sim):
    return [(r["method"], r["path"], r["status"]) for r in sim.requests]


def authorization(record):
    return [value for name, value in record["headers"] if name.lower() == "authorization"]


def test_whole_job_runs_under_a_kerberos_login(kerberos, sim, negotiate):
    result = kerberos()
    assert result.returncode == 0, result
    assert result.stdout == PRINTED_ANSWER and one_line(result.stdout)
    assert result.stderr == b""
    assert paths(sim) == [
        ("GET", GET_AUTH_INFO + "?session_autorenew=false", 200),
        ("GET", GET_SESSION_INFO, 401),
        ("GET", GET_SESSION_INFO, 200),
        ("GET", GET_RULE + "?id=1", 200),
        ("POST", EDIT_RULE, 200),
    ]
    first, second = sim.requests[1], sim.requests[2]
    assert authorization(first) == []
    (header,) = authorization(second)
    assert header.startswith("Negotiate ") and base64.b64decode(header[10:], validate=True)
    assert dict(second["headers"])["Host"] == "localhost:%d" % sim.port
    assert [authorization(r) for r in sim.requests[3:]] == [[], []]
    assert "new@spam.example" in sim.rules[1]["belongingCriteria"]["sender"][0]["m"]

    (token,) = negotiate.tokens
    assert token["client"] == PRINCIPAL
    framing = token["framing"]
    assert framing["outer_oid"] == SPNEGO_OID and framing["choice"] == 0xA0
    assert framing["fields"] == [0xA0, 0xA2]  # no reqFlags, no mechListMIC
    assert framing["mech_types"] == [KRB5_OID]
    assert framing["mech_oid"] == KRB5_OID and framing["token_id"] == b"\x01\x00"
    assert framing["ap_options"] == set()  # no mutual authentication asked for
    # The acceptor takes its flags from the authenticator's checksum and adds "transferable" itself.
    assert {flag.name for flag in token["flags"]} == {"confidentiality", "integrity", "transferable"}


def test_rule_requests_answered_with_negotiate_get_a_token_from_the_cached_ticket(kerberos, sim, negotiate, kdc):
    negotiate.protect(GET_RULE, EDIT_RULE)
    tgs_before = kdc_log_count(kdc, "TGS_REQ")
    result = kerberos()
    assert result.returncode == 0, result
    assert [(m, p.split("?")[0], s) for m, p, s in paths(sim)] == [
        ("GET", GET_AUTH_INFO, 200),
        ("GET", GET_SESSION_INFO, 401),
        ("GET", GET_SESSION_INFO, 200),
        ("GET", GET_RULE, 401),
        ("GET", GET_RULE, 200),
        ("POST", EDIT_RULE, 401),
        ("POST", EDIT_RULE, 200),
    ]
    first_post, second_post = sim.requests[5], sim.requests[6]
    assert first_post["body"] == second_post["body"] and second_post["body"].startswith(b'{"id":1,')
    assert authorization(first_post) == [] and len(authorization(second_post)) == 1
    assert [t["client"] for t in negotiate.tokens] == [PRINCIPAL] * 3
    # One TGS exchange serves all three tokens: the service ticket is kept for the run.
    assert kdc_log_count(kdc, "TGS_REQ") - tgs_before == 1


def kdc_log_count(kdc, word):
    log = kdc.folder / "kdc.log"
    return log.read_text().count(word) if log.exists() else 0


def test_a_gateway_that_refuses_every_token_ends_the_run(kerberos, sim, negotiate):
    negotiate.refuse_all = True
    result = kerberos()
    assert result.returncode == 1
    assert result.stderr == "логин: get-session-info (kerberos): неожиданный статус 401\n".encode()
    session_requests = sim.requests_to(GET_SESSION_INFO)
    assert [len(authorization(r)) for r in session_requests] == [0, 1, 1]
    assert sim.requests_to(GET_RULE) == []


def test_a_service_unknown_to_the_kdc_fails_the_token(kerberos, sim, negotiate):
    # 127.0.0.1 is its own canonical name, and the realm holds no HTTP/127.0.0.1.
    result = kerberos(host="127.0.0.1:%d" % sim.port)
    assert result.returncode == 1
    assert result.stderr == (
        "логин: could not initialize context: [Root cause: KDC_Error] KDC_Error: TGS Exchange Error: "
        "kerberos error response from KDC when requesting for HTTP/127.0.0.1: "
        "KRB Error: (7) KDC_ERR_S_PRINCIPAL_UNKNOWN Server not found in Kerberos database\n"
    ).encode()
    assert [len(authorization(r)) for r in sim.requests_to(GET_SESSION_INFO)] == [0]


def random_key_keytab(kdc, name, principal):
    return kdc.write_keytab(name, keytab_bytes([keytab_entry(principal, os.urandom(32), AES256)]))


AS_FAILED = "логин: kerberos login не удался: [Root cause: KDC_Error] KDC_Error: AS Exchange Error: kerberos error response from KDC: "


def test_a_wrong_key_fails_pre_authentication(kerberos, sim, kdc):
    result = kerberos(keytab=random_key_keytab(kdc, "wrong.keytab", PRINCIPAL))
    assert result.returncode == 1
    assert result.stderr.decode() == (
        AS_FAILED + "KRB Error: (24) KDC_ERR_PREAUTH_FAILED Pre-authentication information was invalid - PREAUTH_FAILED\n"
    )
    assert paths(sim) == [("GET", GET_AUTH_INFO + "?session_autorenew=false", 200)]


def test_a_principal_unknown_to_the_kdc_is_named_by_the_kdc_error(kerberos, sim, kdc):
    principal = "nobody@" + REALM
    result = kerberos(keytab=random_key_keytab(kdc, "nobody.keytab", principal), principal=principal)
    assert result.returncode == 1
    assert result.stderr.decode() == (
        AS_FAILED + "KRB Error: (6) KDC_ERR_C_PRINCIPAL_UNKNOWN Client not found in Kerberos database - CLIENT_NOT_FOUND\n"
    )
    assert len(sim.requests) == 1


def test_a_version_1_keytab_logs_in(kerberos, sim, negotiate, kdc):
    # The realm's own key, rewritten in the older format with this machine's byte order.
    data = kdc.user_keytab.read_bytes()
    (key,) = [k for k in keytab_keys(data) if len(k) == 32]
    keytab = kdc.write_keytab("v1.keytab", keytab_bytes([keytab_entry(PRINCIPAL, key, AES256, kvno=2, version=1)], version=1))
    result = kerberos(keytab=keytab)
    assert result.returncode == 0, result


def test_an_unreachable_kdc_names_the_realm(kerberos, sim, kdc):
    with closed_port() as port:
        result = kerberos(krb5_conf=kdc.krb5_conf(name="closed.conf", kdc="127.0.0.1:%d" % port))
    assert result.returncode == 1
    assert result.stderr == (
        "логин: kerberos login не удался: [Root cause: Networking_Error] Networking_Error: AS Exchange Error: "
        "failed sending AS_REQ to KDC: Cannot contact any KDC for realm '%s'\n" % REALM
    ).encode()
    assert len(sim.requests) == 1


def test_a_realm_entry_without_kdc_names_the_realm(kerberos, kdc):
    result = kerberos(krb5_conf=kdc.krb5_conf(name="nokdc.conf", realm_lines=["admin_server = 127.0.0.1"]))
    assert result.stderr == (
        "логин: kerberos login не удался: [Root cause: Networking_Error] Networking_Error: AS Exchange Error: "
        'failed sending AS_REQ to KDC: Cannot find KDC for realm "%s"\n' % REALM
    ).encode()


def test_an_expired_ticket_granting_ticket_is_renewed_before_the_next_token(kerberos, sim, negotiate, kdc, tmp_path):
    user = "short-" + os.urandom(4).hex()
    keytab = tmp_path / "short.keytab"
    kdc.kadmin('addprinc -randkey +requires_preauth -maxlife "2 seconds" %s' % user)
    kdc.kadmin("ktadd -k %s %s" % (keytab, user))
    negotiate.protect(GET_RULE)
    # The challenge to get-rule arrives after the first ticket-granting ticket has run out.
    sim.script(GET_RULE, stall_seconds=3)
    result = kerberos(keytab=keytab, principal="%s@%s" % (user, REALM))
    assert result.returncode == 0, result
    log = (kdc.folder / "kdc.log").read_text().splitlines()
    issued = [line for line in log if "ISSUE" in line and "%s@%s for" % (user, REALM) in line]
    assert ["TGS_REQ" in line for line in issued] == [False, True, False, True]


# The run only waits out the library's time limits: under the sanitizers that is the same wait.
@pytest.mark.skipif(tool_is_sanitized(), reason="a wait, not a memory path, to show")
def test_a_kdc_that_never_answers_ends_within_the_librarys_time_limits(kerberos, sim, kdc):
    # UDP requests vanish and TCP is refused: the library's retries run out on their own, which
    # the fixture's time-out would show by a hang.
    with closed_port(silent_udp=True) as port:
        result = kerberos(krb5_conf=kdc.krb5_conf(name="silent.conf", kdc="127.0.0.1:%d" % port))
    assert result.returncode == 1
    assert b"Cannot contact any KDC for realm 'TARN.TEST'" in result.stderr


def write(tmp_path, name, data):
    path = tmp_path / name
    path.write_bytes(data)
    path.chmod(0o600)
    return path


@pytest.mark.parametrize(
    "data, reason",
    [
        (b"", "byte array is less than 2 bytes: 0"),
        (b"\x05", "byte array is less than 2 bytes: 1"),
        (b"\x04\x02", "invalid keytab data. First byte does not equal 5"),
        (b"\x05\x03", "invalid keytab data. Keytab version is neither 1 nor 2"),
        (b"\x05\x02\x00\x00\x00\x40\x00\x01", "invalid keytab data. Entry at byte 2: its size 64 runs past the end (2 bytes left)"),
    ],
)
def test_a_malformed_keytab_is_refused(kerberos, tmp_path, sim, data, reason):
    keytab = write(tmp_path, "bad.keytab", data)
    result = kerberos(keytab=keytab)
    assert result.returncode == 1
    assert result.stderr == ("логин: не удалось загрузить keytab %s: %s\n" % (keytab, reason)).encode()
    assert len(sim.requests) == 1


def test_a_truncated_keytab_is_refused(kerberos, tmp_path, kdc):
    data = kdc.user_keytab.read_bytes()
    keytab = write(tmp_path, "cut.keytab", data[: len(data) - 5])
    result = kerberos(keytab=keytab)
    assert result.returncode == 1
    assert re.fullmatch(
        r"логин: не удалось загрузить keytab \S+: invalid keytab data\. Entry at byte \d+: .*\n", result.stderr.decode()
    )


def test_keytab_file_problems_name_the_path(kerberos, tmp_path):
    missing = tmp_path / "missing.keytab"
    result = kerberos(keytab=missing)
    assert result.stderr == (
        "логин: не удалось загрузить keytab %s: open %s: no such file or directory\n" % (missing, missing)
    ).encode()
    result = kerberos(keytab=tmp_path)
    assert result.stderr == ("логин: не удалось загрузить keytab %s: read %s: is a directory\n" % (tmp_path, tmp_path)).encode()
    # Without keytab and principal the keytab is looked at first.
    result = kerberos(keytab=None, principal=None)
    assert result.stderr == "логин: не удалось загрузить keytab : open : no such file or directory\n".encode()


def test_an_empty_keytab_leaves_the_client_without_keys(kerberos, tmp_path, sim):
    result = kerberos(keytab=write(tmp_path, "empty.keytab", b"\x05\x02"))
    assert result.stderr == (
        "логин: kerberos login не удался: client has neither a keytab nor a password set and no session\n".encode()
    )
    assert len(sim.requests) == 1


@pytest.mark.parametrize(
    "principal, message",
    [
        (None, "в секции [kerberos] не задан principal"),
        ("", "в секции [kerberos] не задан principal"),
        ("tarn-user", 'principal "tarn-user" должен быть вида service/host@REALM'),
        ("@TARN.TEST", 'principal "@TARN.TEST" должен быть вида service/host@REALM'),
        ("tarn-user@", 'principal "tarn-user@" должен быть вида service/host@REALM'),
    ],
)
def test_principal_errors(kerberos, sim, principal, message):
    result = kerberos(principal=principal)
    assert result.returncode == 1
    assert result.stderr == ("логин: %s\n" % message).encode()
    assert len(sim.requests) == 1


def test_krb5_conf_problems(kerberos, tmp_path, sim, kdc):
    prefix = "логин: не удалось загрузить krb5.conf: "
    missing = tmp_path / "missing.conf"
    v4 = kdc.krb5_conf(name="v4.conf", realm_lines=["kdc = 127.0.0.1:%d" % kdc.port, "v4_instance_convert = {", "}"])
    garbage = write(tmp_path, "garbage.conf", b"[libdefaults\n\x00\xff{{\n")
    cases = [
        (missing, "configuration file could not be opened: %s no such file or directory" % missing),
        (tmp_path, "configuration file could not be opened: %s is a directory" % tmp_path),
        (v4, "v4 configurations are not supported"),
        (garbage, "Syntax error in profile section header"),
    ]
    for conf, message in cases:
        result = kerberos(krb5_conf=conf)
        assert result.returncode == 1
        assert result.stderr == (prefix + message + "\n").encode()
    assert len(sim.requests) == len(cases)
    # An unset variable means /etc/krb5.conf; one holding ":" is one path, not a list.
    listed = "%s:%s" % (kdc.client_conf, kdc.client_conf)
    result = kerberos(krb5_conf=listed)
    assert result.stderr == (prefix + "configuration file could not be opened: %s no such file or directory\n" % listed).encode()


WRITE_FLAGS = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")


def test_the_keytab_is_read_once_and_nothing_is_written(sim, negotiate, kdc, tmp_path, certs):
    trace = tmp_path / "trace.txt"
    section = {"keytab": kdc.user_keytab, "principal": PRINCIPAL}
    config = make_config(tmp_path, {"tarn": {"host": sim.address, "auth_type": "kerberos"}, "kerberos": section})
    command = ["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace, tool_binary(), "--config", config]
    command += ["--cacert", certs.ca, "--id", "1", "--email", "new@spam.example", "--action", "add"]
    env = dict(os.environ, KRB5_CONFIG=str(kdc.client_conf))
    # LeakSanitizer cannot run under ptrace; the sanitizer build's leak check is left to the other runs.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
    done = subprocess.run(list(map(str, command)), stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=90)
    assert done.returncode == 0, done
    calls = trace.read_text().splitlines()
    opened = [line for line in calls if re.search(r"\bopen(at)?\(", line) and "= -1" not in line]
    assert len([line for line in opened if '"%s"' % kdc.user_keytab in line]) == 1
    assert [line for line in opened if any(flag in line for flag in WRITE_FLAGS) and '"/dev/' not in line] == []
    changes = r"\b(mkdir|rename|unlink|creat|link|symlink|truncate|chmod|chown)\w*\("
    assert [line for line in calls if re.search(changes, line)] == []
