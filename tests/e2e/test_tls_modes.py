# SPDX-License-Identifier: Apache-2.0
"""The three ways of trusting the gateway: a CA file, the system's roots, or nothing at all."""

import pytest

from e2e_support import PASSWORD, USER, check_run, make_config, one_line, run_tool
from gatewaysim import GatewaySim

ADD = ("--id", "1", "--action", "add", "--email", "new@spam.example")


@pytest.fixture
def gateway_with(certs, tmp_path):
    """Starts a simulator that shows the server certificate `kind`; returns it and a config."""
    started = []

    def start(kind):
        gateway = GatewaySim(certs, cert=kind, users={USER: PASSWORD}).start()
        started.append(gateway)
        config = make_config(
            tmp_path,
            {"tarn": {"host": gateway.address, "auth_type": "local"}, "local": {"username": USER, "password": PASSWORD}},
        )
        return gateway, config

    yield start
    for gateway in started:
        gateway.stop()


def run_against(gateway, config, trust):
    run = run_tool("--config", config, *trust, *ADD)
    assert gateway.wait_idle()
    check_run(run)
    return run


@pytest.fixture
def bundle(certs, tmp_path):
    path = tmp_path / "bundle.pem"
    path.write_bytes(certs.path("self.pem").read_bytes() + certs.ca.read_bytes())
    return path


@pytest.mark.parametrize(
    "kind, trust",
    [
        ("leaf", ["--cacert", "ca.pem"]),
        ("self", ["--cacert", "self.pem"]),
        ("leaf", ["--cacert", "bundle"]),
        ("self", ["--cacert", "bundle"]),
        ("wrong", ["--insecure"]),
        ("self", ["--insecure"]),
        ("wrong", ["--insecure=true", "--cacert="]),
    ],
)
def test_trusted_gateway_run_succeeds_on_one_handshake(gateway_with, certs, bundle, kind, trust):
    gateway, config = gateway_with(kind)
    trust = [_resolve(item, certs, bundle) for item in trust]
    run = run_against(gateway, config, trust)
    assert run.returncode == 0 and run.stderr == b""
    assert len(gateway.saved) == 1
    assert (gateway.connections, gateway.handshakes) == (1, 1)


@pytest.mark.parametrize(
    "kind, trust",
    [
        ("self", []),  # the system's roots do not know it
        ("leaf", []),
        ("wrong", ["--cacert", "ca.pem"]),  # the host name is still checked
        ("leaf", ["--cacert", "self.pem"]),  # only the given file is trusted
        ("self", ["--cacert", "ca.pem"]),
        ("leaf", ["--insecure=false"]),
    ],
)
def test_untrusted_gateway_fails_at_login(gateway_with, certs, bundle, kind, trust):
    gateway, config = gateway_with(kind)
    trust = [_resolve(item, certs, bundle) for item in trust]
    run = run_against(gateway, config, trust)
    prefix = 'логин: Get "https://%s/web/api/get-auth-info?session_autorenew=false": ' % gateway.address
    assert run.returncode == 1 and run.stdout == b""
    assert run.stderr.startswith(prefix.encode()) and one_line(run.stderr)
    assert gateway.requests == []


def test_unreadable_ca_file(gateway_with, tmp_path):
    gateway, config = gateway_with("leaf")
    missing = tmp_path / "missing.pem"
    run = run_against(gateway, config, ["--cacert", missing])
    prefix = "tls: не удалось прочитать --cacert %s: " % missing
    assert run.returncode == 1 and run.stderr.startswith(prefix.encode()) and one_line(run.stderr)
    assert gateway.connections == 0


@pytest.mark.parametrize("content", ["key", b"", b"-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydA==\n-----END CERTIFICATE-----\n"])
def test_ca_file_without_usable_certificate(gateway_with, certs, tmp_path, content):
    gateway, config = gateway_with("leaf")
    path = certs.path("leaf.key") if content == "key" else tmp_path / "empty.pem"
    if content != "key":
        path.write_bytes(content)
    run = run_against(gateway, config, ["--cacert", path])
    assert run == (1, b"", ("tls: не удалось разобрать сертификат из %s\n" % path).encode())
    assert gateway.connections == 0


def _resolve(item, certs, bundle):
    if item == "bundle":
        return str(bundle)
    if item.endswith(".pem"):
        return str(certs.path(item))
    return item
