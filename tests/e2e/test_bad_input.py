# SPDX-License-Identifier: Apache-2.0
"""Hostile or broken peers: the run ends with the step's prefix and a cause, status 1, no crash,
no password shown, and nothing saved."""

import gzip

import pytest

from e2e_support import PASSWORD, USER, check_run, closed_port, one_line

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")
ENVELOPE = b'{"data":{"rule":{"belongingCriteria":{"sender":[]}}}}'


def assert_failed_after(run, prefix):
    assert run.returncode == 1 and run.stdout == b""
    assert run.stderr.startswith(prefix.encode()), run.stderr
    assert len(run.stderr) > len(prefix.encode()) + 1, "a cause follows the prefix"
    assert one_line(run.stderr)


def request_error(step, method, address, path):
    return '%s: %s "https://%s%s": ' % (step, method, address, path)


def test_unreachable_host(tmp_path, make_config, run_tool):
    with closed_port() as port:
        host = "127.0.0.1:%d" % port
        config = make_config(
            tmp_path, {"tarn": {"host": host, "auth_type": "local"}, "local": {"username": USER, "password": PASSWORD}}
        )
        run = run_tool("--config", config, "--insecure", *ADD)
    check_run(run)
    assert_failed_after(run, request_error("логин", "Get", host, "/web/api/get-auth-info?session_autorenew=false"))


@pytest.mark.parametrize("fault", ["close", "plain"])
def test_refused_or_failed_tls_handshake(sim, tarn, fault):
    sim.tls_fault = fault
    run = tarn(*ADD)
    assert_failed_after(
        run, request_error("логин", "Get", sim.address, "/web/api/get-auth-info?session_autorenew=false")
    )
    assert sim.requests == []


@pytest.mark.parametrize(
    "path, prefix",
    [
        ("/web/api/get-auth-info", ("логин", "Get", "/web/api/get-auth-info?session_autorenew=false")),
        ("/web/api/user-login", ("логин", "Post", "/web/api/user-login")),
        ("/web/api/get-rule", ("get-rule", "Get", "/web/api/get-rule?id=1")),
        ("/web/api/edit-rule", ("edit-rule", "Post", "/web/api/edit-rule")),
    ],
)
def test_connection_closed_mid_answer(sim, tarn, path, prefix):
    sim.script(path, close_mid_body=True)
    step, method, target = prefix
    assert_failed_after(tarn(*ADD), request_error(step, method, sim.address, target))
    assert sim.requests[-1]["path"].startswith(path)


@pytest.mark.parametrize(
    "body",
    [
        b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03garbage that is no deflate stream",
        gzip.compress(ENVELOPE)[:-12],
        gzip.compress(ENVELOPE)[:-8],
        ENVELOPE,
    ],
    ids=["corrupt", "truncated", "without-checksum", "not-packed"],
)
@pytest.mark.parametrize("path, step", [("/web/api/get-rule", "get-rule"), ("/web/api/edit-rule", "edit-rule")])
def test_broken_gzip_answer(sim, tarn, body, path, step):
    sim.script(path, status=200, headers=[("Content-Encoding", "gzip")], body=body)
    assert_failed_after(tarn(*ADD), step + ": ")
    assert len(sim.requests_to("/web/api/edit-rule")) == (1 if step == "edit-rule" else 0)


def test_truncated_json_answer(sim, tarn):
    sim.rules[1] = ENVELOPE[:-3]
    assert_failed_after(tarn(*ADD), "get-rule: ")
    assert sim.requests_to("/web/api/edit-rule") == []


@pytest.mark.parametrize(
    "path, loop_to, prefix",
    [
        (
            "/web/api/get-auth-info",
            "/web/api/get-auth-info?session_autorenew=false",
            ("логин", "Get", "/web/api/get-auth-info?session_autorenew=false"),
        ),
        ("/web/api/get-rule", "/web/api/get-rule?id=1", ("get-rule", "Get", "/web/api/get-rule?id=1")),
    ],
)
def test_redirect_loop(sim, tarn, path, loop_to, prefix):
    sim.script(path, redirect_to=loop_to, times=None)
    step, method, target = prefix
    assert_failed_after(tarn(*ADD), request_error(step, method, sim.address, target))
    assert 2 <= len(sim.requests_to(path)) <= 50
    assert sim.requests_to("/web/api/edit-rule") == []
