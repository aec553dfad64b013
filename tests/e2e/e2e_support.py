"""Shared helpers of the end-to-end tests: the account, configuration files, running the tool."""

import os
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


def tool_binary():
    return os.environ.get("TARN_BINARY") or str(ROOT / "build" / "tarn-block")


def make_config(tmp_path, sections, mode=0o600, name="tarn.ini"):
    """Writes `sections` (name -> {key: value}) as an INI file of the given mode; returns its path."""
    lines = []
    for section, pairs in sections.items():
        lines.append("[%s]" % section)
        lines += ["%s = %s" % (key, value) for key, value in pairs.items()]
    path = Path(tmp_path) / name
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    path.chmod(mode)
    return path


def run_tool(*args, env=None, timeout=60):
    """Runs the tool with `args`; returns (returncode, stdout bytes, stderr bytes)."""
    done = subprocess.run(
        [tool_binary(), *map(str, args)],
        stdin=subprocess.DEVNULL,
        capture_output=True,
        env=env,
        timeout=timeout,
    )
    return Run(done.returncode, done.stdout, done.stderr)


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
