# SPDX-License-Identifier: Apache-2.0
"""Shared helpers of the end-to-end tests: the account, configuration files, running the tool."""

import contextlib
import os
import socket
import subprocess
import sys
from pathlib import Path
from typing import NamedTuple

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "gateway-sim"))

USER = "admin"
# Characters that the tool's JSON writer escapes, and Cyrillic that it must keep as UTF-8.
PASSWORD = "Пароль<s3cr&t>"


class Run(NamedTuple):
    returncode: int
    stdout: bytes
    stderr: bytes


# Every run of the tool in the current test, and the secrets configured for it: the conftest
# checks each run's output against each secret once the test is over. A test that configures a
# secret by other means than make_config (key bytes of a keytab, say) adds it with add_secret.
RUNS = []
SECRETS = set()

SANITIZER_REPORTS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error: ")


def add_secret(secret):
    """Registers text or bytes that no output of the tool may contain."""
    if secret:
        SECRETS.add(secret.encode() if isinstance(secret, str) else bytes(secret))


def secret_forms(secret):
    """The secret as configured, and as the tool's JSON writer would escape it."""
    escaped = secret.replace(b"<", b"\\u003c").replace(b">", b"\\u003e").replace(b"&", b"\\u0026")
    return {secret, escaped}


def tool_binary():
    return os.environ.get("TARN_BINARY") or str(ROOT / "build" / "tarn-block")


def rule_binary():
    return os.environ.get("TARN_RULE_BINARY") or str(ROOT / "build" / "tarn-rule")


def make_config(tmp_path, sections, mode=0o600, name="tarn.ini"):
    """Writes `sections` (name -> {key: value}) as an INI file of the given mode; returns its path."""
    lines = []
    for section, pairs in sections.items():
        lines.append("[%s]" % section)
        lines += ["%s = %s" % (key, value) for key, value in pairs.items()]
    for pairs in sections.values():
        add_secret(pairs.get("password"))
    path = Path(tmp_path) / name
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    path.chmod(mode)
    return path


def sanitizer_env(env):
    """`env` with the sanitizer settings of the caller's environment carried over."""
    if env is None:
        return None
    carried = {name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if name in os.environ}
    return {**carried, **env}


def run_tool(*args, env=None, timeout=60, wrapper=()):
    """Runs the tool with `args`, under `wrapper` (a command such as valgrind) when given;
    returns (returncode, stdout bytes, stderr bytes)."""
    done = subprocess.run(
        [*wrapper, tool_binary(), *map(str, args)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=sanitizer_env(env),
        timeout=timeout,
    )
    run = Run(done.returncode, done.stdout, done.stderr)
    RUNS.append(run)
    return run


@contextlib.contextmanager
def closed_port(silent_udp=False):
    """A loopback port number held for the block, on which TCP connections are refused. UDP
    datagrams to it are refused as well, or with silent_udp taken in and never answered. Both
    sockets stay bound to it, so no other program can come to answer there meanwhile."""
    for _ in range(100):
        with socket.socket() as tcp, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            tcp.bind(("127.0.0.1", 0))  # bound and never listening: connections are refused
            port = tcp.getsockname()[1]
            try:
                udp.bind(("127.0.0.1", port))
            except OSError:
                continue  # someone else's UDP port: another number
            if not silent_udp:
                # Connected elsewhere, the socket is no destination for the tool's datagrams, which
                # are then refused as at a port where nothing is bound.
                udp.connect(("127.0.0.2", 9))
            yield port
            return
    raise RuntimeError("no loopback port free for both TCP and UDP")


def run_rule_tool(*args, env=None, input=None, timeout=60):
    """Runs tarn-rule with `args` and `input` bytes on standard input (none when not given);
    returns a Run, checked with the other runs of the test."""
    done = subprocess.run(
        [rule_binary(), *map(str, args)],
        input=input,
        stdin=None if input is not None else subprocess.DEVNULL,
        capture_output=True,
        env=sanitizer_env(env),
        timeout=timeout,
    )
    run = Run(done.returncode, done.stdout, done.stderr)
    RUNS.append(run)
    return run


def escaped_password():
    """The password as the tool's JSON writer puts it into the login body."""
    return PASSWORD.replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def check_run(run):
    """What holds for every run, good or bad: no crash, an ended error line, no password shown."""
    assert run.returncode in (0, 1), run
    if run.returncode == 1:
        assert run.stderr.endswith(b"\n"), run
    for secret in (PASSWORD, escaped_password(), "s3cr"):
        assert secret.encode() not in run.stdout + run.stderr, run


def set_cookies(record):
    """Cookie name -> value of the Set-Cookie headers that the simulator answered `record` with."""
    found = {}
    for name, value in record["reply_headers"]:
        if name.lower() == "set-cookie":
            key, _, rest = value.partition("=")
            found[key] = rest.split(";", 1)[0]
    return found


def one_line(text):
    return text.endswith(b"\n") and text.count(b"\n") == 1


def local_login(folder, sim, mode=0o600):
    """Configuration for a local login to `sim` as the test account."""
    account = {"username": USER, "password": PASSWORD}
    return make_config(folder, {"tarn": {"host": sim.address, "auth_type": "local"}, "local": account}, mode=mode)


class Prepared(NamedTuple):
    """A login made ready on a simulator: the configuration file, and the environment of the run
    (None: the caller's own)."""

    config: Path
    env: dict = None


def _local(folder, sim, kdc, mode):
    return Prepared(local_login(folder, sim, mode))


def _ntlm(folder, sim, kdc, mode):
    sim.ntlm.users = {USER: PASSWORD}
    sim.ntlm.enable()
    account = {"username": "CORP\\" + USER, "password": PASSWORD}
    return Prepared(make_config(folder, {"tarn": {"host": sim.address, "auth_type": "ntlm"}, "ntlm": account}, mode=mode))


def _kerberos(folder, sim, kdc, mode):
    from kdc import PRINCIPAL, keytab_keys
    from negotiate_server import NegotiateGate

    NegotiateGate(sim, kdc.service_keytab)
    for key in keytab_keys(kdc.user_keytab.read_bytes()):
        add_secret(key)
    account = {"keytab": kdc.user_keytab, "principal": PRINCIPAL}
    config = make_config(folder, {"tarn": {"host": sim.address, "auth_type": "kerberos"}, "kerberos": account}, mode=mode)
    return Prepared(config, {**os.environ, "KRB5_CONFIG": str(kdc.client_conf)})


# The logins the tool offers, each a function(folder, sim, kdc, mode) that prepares `sim` to
# accept that login (the Kerberos one with the realm of `kdc`) and writes a configuration file of
# the given mode for it. The checks that must hold under every login (memory, secrets, the soak)
# run once per entry.
LOGINS = {"local": _local, "ntlm": _ntlm, "kerberos": _kerberos}


def tool_is_sanitized():
    """Whether the tool was built with AddressSanitizer, which memcheck cannot run."""
    return b"__asan_init" in Path(tool_binary()).read_bytes()
